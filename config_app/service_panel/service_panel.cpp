#include "config_app/service_panel/service_panel.h"

#include <QLineEdit>
#include <QTimer>

#include "common/string_table.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/main_window/main_window.h"
#include "platform/journal/app_event_log.h"
#include "platform/process/service_outside_systemd.h"
#include "platform/systemd/systemd_service_manager.h"
#include "platform/systemd/unit_state_watch.h"
#include "config_app/task_page/task_page.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

QTimer* OneShotTimer(QObject* parent, const char* name, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(true);
    return timer;
}

}  // namespace

ServicePanel::ServicePanel(MainWindow& window, SystemdServiceManager& manager, AppEventLog& eventLog)
    : tmrCheck(OneShotTimer(&window, "tmrCheck", kCheckIntervalMs)),
      tmrRestart(OneShotTimer(&window, "tmrRestart", kRestartIntervalMs)),
      window_(window),
      functions_(manager, eventLog, window.dialogs(), &window) {
    connect(tmrCheck, &QTimer::timeout, this, &ServicePanel::tmrCheck_Timer);
    connect(tmrRestart, &QTimer::timeout, this, &ServicePanel::tmrRestart_Timer);
    watch_ = new UnitStateWatch(manager.bus(), QString::fromStdString(ServiceControlFunctions::UnitName(ServiceName)), this);
    connect(watch_, &UnitStateWatch::unitChanged, this, [this] { showServiceStatus(false); });
}

bool ServicePanel::serviceRunning() { return functions_.GetServiceState(ServiceName) == "running"; }

bool ServicePanel::runningOutsideSystemd() const { return ServiceRunsInDirectory(window_.programDirectory()); }

void ServicePanel::showServiceStatus(bool withBackground) {
    const ServiceStatus status = functions_.manager().Status(ServiceControlFunctions::UnitName(ServiceName));
    ServicePanelView& view = window_.panel();
    if (status.kind == ServiceStatus::Kind::Running) {
        view.showRunningLook(withBackground);
    } else if (runningOutsideSystemd()) {
        view.showRunningLook(withBackground);
        view.setStateText(ConfigStrings().qtext(ConfigText::ServiceOutsideSystemd));
    } else {
        view.showStoppedLook(withBackground);
        if (status.kind == ServiceStatus::Kind::NotInstalled) view.setStateText(ConfigStrings().qtext(ConfigText::ServiceNotInstalled));
        if (status.kind == ServiceStatus::Kind::Unreachable)
            view.setStateText(ConfigStrings().qtext(ConfigText::ServiceNotReachable) + QStringLiteral(": ") + QString::fromStdString(status.reason));
    }
}

void ServicePanel::setServiceControlButtons() { showServiceStatus(true); }

void ServicePanel::startServiceCommand() {
    // A save started from the questions below must really save.
    window_.setSaveButtonArmed(true, true);
    UserDialogs& dialogs = window_.dialogs();
    if (!window_.taskPage().txtTaskName->text().isEmpty() &&
        dialogs.message(&window_, ConfigStrings().qtext(ConfigText::SaveNewTaskQuestion), MsgIcon::None,
                        MsgButtons::YesNo) == MsgAnswer::Yes) {
        PageCommands::run(window_.commands().addTask);
    }
    if (window_.unsavedChanges().hasChanged() &&
        dialogs.message(&window_, ConfigStrings().qtext(ConfigText::SaveChangesQuestion), MsgIcon::None,
                        MsgButtons::YesNo) == MsgAnswer::Yes) {
        window_.saveCommand();
    }
    // A zorbex already working on this directory without systemd must not get a twin.
    if (!serviceRunning() && !runningOutsideSystemd() && functions_.StartServiceByName(ServiceName))
        window_.panel().showRunningLook(false);
    if (serviceRunning()) window_.panel().showRunningLook(false);
    tmrCheck->start();
}

void ServicePanel::stopServiceCommand() {
    if (serviceRunning() && functions_.StopServiceByName(ServiceName)) window_.panel().showStoppedLook(false);
    if (!serviceRunning()) window_.panel().showStoppedLook(false);
    tmrCheck->start();
}

void ServicePanel::restartAfterSave() {
    const std::string unit = ServiceControlFunctions::UnitName(ServiceName);
    functions_.manager().RequestSnapshot(unit, this, [this, unit](const UnitSnapshot& snapshot) {
        if (snapshot.status.kind != ServiceStatus::Kind::Running) {
            emit saveHandled();  // a stopped service stays stopped
            return;
        }
        // zorbex rereads config.xml on its unit's reload without ending the programs its
        // tasks started; a unit without one, or a refused reload, gets the restart.
        if (!snapshot.canReload) return stopForRestart();
        functions_.manager().RequestUnitJob(QStringLiteral("ReloadUnit"), unit, this,
                                            [this](const ServiceRequestResult& reloaded) {
                                                if (!reloaded.ok()) return stopForRestart();
                                                tmrCheck->start();
                                                emit saveHandled();
                                            });
    });
}

void ServicePanel::stopForRestart() {
    functions_.manager().RequestUnitJob(QStringLiteral("StopUnit"), ServiceControlFunctions::UnitName(ServiceName),
                                        this, [this](const ServiceRequestResult& stopped) {
                                            functions_.StopAnswered(stopped);
                                            window_.panel().showStoppedButtons();
                                            tmrRestart->start();
                                            emit saveHandled();
                                        });
}

bool ServicePanel::isServiceOnLocalSystem() { return functions_.IsServiceOnLocalSystem(); }

void ServicePanel::tmrCheck_Timer() {
    tmrCheck->stop();
    showServiceStatus(false);
}

void ServicePanel::tmrRestart_Timer() {
    tmrRestart->stop();
    functions_.StartServiceByName(ServiceName);
    tmrCheck->start();
}

}  // namespace plandrel
