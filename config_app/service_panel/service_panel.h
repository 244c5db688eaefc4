#pragma once
#include <QObject>

#include "config_app/service_panel/service_control_functions.h"
#include "config_app/service_panel/service_panel_operations.h"

class QTimer;

namespace plandrel {

class AppEventLog;
class MainWindow;
class SystemdServiceManager;

// The service panel's behaviour: the look follows a fresh state query, start and stop
// change it at once when systemd accepted the request, and the one-shot re-check five
// seconds later shows where the service really got to. A save has a running service
// read the new config.xml: through the unit's reload where it has one (the process and
// the programs its tasks started stay), else by starting it three seconds after a stop.
class ServicePanel : public QObject, public ServicePanelOperations {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 5000;
    static constexpr int kRestartIntervalMs = 3000;

    ServicePanel(MainWindow& window, SystemdServiceManager& manager, AppEventLog& eventLog);

    void setServiceControlButtons() override;
    void startServiceCommand() override;
    void stopServiceCommand() override;
    void restartAfterSave() override;
    bool isServiceOnLocalSystem() override;

    ServiceControlFunctions& functions() { return functions_; }

    // The window's one-shot timers, found by their design names.
    QTimer* tmrCheck;
    QTimer* tmrRestart;

    void tmrCheck_Timer();
    void tmrRestart_Timer();

private:
    bool serviceRunning();

    MainWindow& window_;
    ServiceControlFunctions functions_;
};

}  // namespace plandrel
