#pragma once
#include <QObject>
#include <functional>
#include <optional>

#include "config_app/service_panel/service_control_functions.h"
#include "config_app/service_panel/service_occasions.h"
#include "config_app/service_panel/service_panel_operations.h"

class QString;
class QTimer;

namespace plandrel {

class AppEventLog;
class MainWindow;
class OutsideService;
class SystemdServiceManager;
class UnitStateWatch;
struct ControlAnswer;
struct ServiceRequestResult;
struct ServiceStatus;
struct UnitSnapshot;

// The service panel's behaviour: the look follows a fresh state query, start and stop
// change it at once when systemd accepted the request, and the one-shot re-check five
// seconds later shows where the service really got to. A save has a running service
// read the new config.xml: through the unit's reload where it has one (the process and
// the programs its tasks started stay), else by starting it three seconds after a stop.
// Nothing here waits for systemd: every occasion asks the unit's state once, sends its
// request and returns, and the view changes when the answers come, so a busy systemd (or
// polkit asking for a password) never freezes the window. The occasions take their turns
// (see ServiceOccasions): answers are applied in the order the questions were asked.
// Changes made elsewhere (systemctl, a crash, a restart by systemd) show as systemd
// reports them. Besides running and stopped the panel says when the service is not
// installed, when systemd cannot be asked (and why), and when a zorbex of this directory
// runs outside systemd. Such a zorbex the panel follows itself (see OutsideService): its
// end shows when it comes, Stop and the after-save reload go to its control socket, and a
// user it takes no orders from finds Stop disabled, with a tip that says why.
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

    // Asks what systemd (or a zorbex running without it) says and shows it when the
    // answer comes. Asked again while an earlier ask still waits for its turn, it is
    // the same look (with the background if either wanted it).
    void showServiceStatus(bool withBackground);

signals:
    // A state look is on the panel (start-up, re-check, a change reported by systemd).
    void statusShown();
    // A start or stop is over, from its button or the restart timer: the view shows
    // its outcome, a failure was reported, the re-check is armed.
    void commandHandled();
    // The after-save step is over: the service was reloaded, stopped for its restart, or
    // left alone.
    void saveHandled();

private:
    using Over = ServiceOccasions::Over;

    void showStatus(const ServiceStatus& status, bool withBackground);
    void start(const Over& over);
    void stop(const Over& over);
    void commandOver(const Over& over);
    void restart(const Over& over);
    void stopForRestart(const Over& over);
    void saveOver(const Over& over);
    void askUnit(std::function<void(const UnitSnapshot&)> answered);
    void requestJob(const QString& method, std::function<void(const ServiceRequestResult&)> answered);
    bool runningOutsideSystemd() const;
    void showOutsideLook(bool withBackground);
    // Stop enabled, or disabled with the reason as its tip.
    void allowStop(std::optional<ConfigText> whyNot);
    void stopOutside(const Over& over);
    void reloadOutside(const Over& over);
    // A refusal or no answer of a zorbex outside systemd, said with `failed` and why.
    void reportIfRefused(const ControlAnswer& answer, ConfigText failed);

    MainWindow& window_;
    ServiceControlFunctions functions_;
    UnitStateWatch* watch_;
    OutsideService* outside_;
    ServiceOccasions occasions_;
    // A look waits for its turn; a further ask joins it.
    bool lookWaiting_ = false;
    bool lookWithBackground_ = false;
};

}  // namespace plandrel
