#pragma once
#include "config_app/service_panel/service_panel_operations.h"

namespace plandrel {

// The service panel of a window built without one (the window's own tests): it never
// touches a service. Only the start command does its non-service part (offer the pending task and
// the unsaved changes for saving), so the menu entry "Einstellungen Speichern" still saves.
class ServicePanelPlaceholder : public ServicePanelOperations {
public:
    explicit ServicePanelPlaceholder(MainWindow& window) : window_(window) {}

    void setServiceControlButtons() override {}
    void startServiceCommand() override;
    void stopServiceCommand() override {}
    void restartAfterSave() override {}  // no service to restart
    bool isServiceOnLocalSystem() override { return false; }

private:
    MainWindow& window_;
};

}  // namespace plandrel
