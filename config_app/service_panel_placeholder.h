#pragma once
#include "config_app/service_panel_operations.h"

namespace plandrel {

// Stands in for the service panel until the service control arrives: it never touches a
// service. Only the start command does its non-service part (offer the pending task and
// the unsaved changes for saving), so the menu entry "Einstellungen Speichern" still saves.
class ServicePanelPlaceholder : public ServicePanelOperations {
public:
    explicit ServicePanelPlaceholder(FrmMain& window) : window_(window) {}

    void setServiceControlButtons() override {}
    void startServiceCommand() override;
    void stopServiceCommand() override {}
    void restartAfterSave() override {}  // no service to restart yet
    bool isServiceOnLocalSystem() override { return false; }

private:
    FrmMain& window_;
};

}  // namespace plandrel
