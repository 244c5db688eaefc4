#pragma once
#include <QObject>

#include "config_app/service_panel/service_control_functions.h"
#include "config_app/service_panel/service_panel_operations.h"

class QTimer;

namespace plandrel {

class AppEventLog;
class MainWindow;
class SystemdServiceManager;
class UnitStateWatch;

// The service panel's behaviour: the look follows a fresh state query, start and stop
// change it at once when systemd accepted the request, and the one-shot re-check five
// seconds later shows where the service really got to. A save has a running service
// read the new config.xml: through the unit's reload where it has one (the process and
// the programs its tasks started stay), else by starting it three seconds after a stop.
// The save's part asks systemd once about the unit and does not wait for the answers: a
// busy systemd must not freeze the window at every save.
// Changes made elsewhere (systemctl, a crash, a restart by systemd) show as systemd
// reports them. Besides running and stopped the panel says when the service is not
// installed, when systemd cannot be asked (and why), and when a zorbex of this directory
// runs outside systemd.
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

    // Shows what systemd (or a zorbex running without it) says right now.
    void showServiceStatus(bool withBackground);

signals:
    // The after-save step is over: the service was reloaded, stopped for its restart, or
    // left alone.
    void saveHandled();

private:
    void stopForRestart();
    bool serviceRunning();
    bool runningOutsideSystemd() const;

    MainWindow& window_;
    ServiceControlFunctions functions_;
    UnitStateWatch* watch_;
};

}  // namespace plandrel
