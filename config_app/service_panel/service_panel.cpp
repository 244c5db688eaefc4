/*
 * Routes clicks, timer expiries, reported changes and after-save steps through one queue of
 * occasions, and paints the panel from the answers that come back. An occasion usually asks for
 * the unit's state first and chooses its request from that, with a service running outside systemd
 * handled on branches of its own. Its `over` callback travels through the nested lambdas, and
 * every path has to call it in the end, because the queue begins nothing further until then. The
 * two timers join separate turns: one looks again after a command, the other starts the service
 * after an after-save stop.
 */
#include "config_app/service_panel/service_panel.h"

#include <QLineEdit>
#include <QTimer>
#include <optional>
#include <utility>

#include "common/string_table.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/main_window/main_window.h"
#include "config_app/service_panel/outside_service.h"
#include "config_app/widgets/image_button.h"
#include "platform/control/control_client.h"
#include "platform/journal/app_event_log.h"
#include "platform/systemd/systemd_service_manager.h"
#include "platform/systemd/unit_state_watch.h"
#include "config_app/task_page/task_page.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// Only configures the timer; the callers start it. Starting it again while it is still counting
// begins the interval anew, so two commands in quick succession lead to one timeout, counted from
// the second.
QTimer* OneShotTimer(QObject* parent, const char* name, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(true);
    return timer;
}

}  // namespace

// The timers are declared ahead of window_ and so are initialised first, which is why the
// initialisers use the parameter `window` and not the member.
ServicePanel::ServicePanel(MainWindow& window, SystemdServiceManager& manager, AppEventLog& eventLog)
    : tmrCheck(OneShotTimer(&window, "tmrCheck", kCheckIntervalMs)),
      tmrRestart(OneShotTimer(&window, "tmrRestart", kRestartIntervalMs)),
      window_(window),
      functions_(manager, eventLog, window.dialogs(), &window) {
    connect(tmrCheck, &QTimer::timeout, this, &ServicePanel::tmrCheck_Timer);
    connect(tmrRestart, &QTimer::timeout, this, &ServicePanel::tmrRestart_Timer);
    watch_ = new UnitStateWatch(manager.bus(), QString::fromStdString(ServiceControlFunctions::UnitName(ServiceName)), this);
    // The signal only prompts a fresh query through the queue; nothing is painted from the signal
    // itself, so it cannot overtake an answer still pending.
    connect(watch_, &UnitStateWatch::unitChanged, this, [this] { showServiceStatus(false); });
    outside_ = new OutsideService(window_.programDirectory(), this);
    connect(outside_, &OutsideService::ended, this, [this] { showServiceStatus(false); });
}

bool ServicePanel::runningOutsideSystemd() const { return outside_->runs(); }

void ServicePanel::showOutsideLook(bool withBackground) {
    ServicePanelView& view = window_.panel();
    view.showRunningLook(withBackground);
    // Set after the look, so that the wording for a service outside systemd is what stands in the
    // end.
    view.setStateText(ConfigStrings().qtext(ConfigText::ServiceOutsideSystemd));
    switch (outside_->control()) {
    case OutsideService::Control::Allowed: allowStop(std::nullopt); break;
    case OutsideService::Control::NotPermitted: allowStop(ConfigText::OutsideControlNotPermitted); break;
    case OutsideService::Control::NoSocket: allowStop(ConfigText::OutsideWithoutSocket); break;
    }
    // The unit watch covers only systemd's unit, so the end of this process has to come through
    // the `ended` signal, which asks for a new look.
    outside_->follow();
}

void ServicePanel::allowStop(std::optional<ConfigText> whyNot) {
    ImageButton* stop = window_.panel().ImgBtnStopService;
    // An empty `whyNot` means allowed; it also clears the tip, so a reason from an earlier look
    // does not linger on an enabled button.
    stop->setEnabled(!whyNot);
    stop->setToolTip(whyNot ? ConfigStrings().qtext(*whyNot) : QString());
}

namespace {

// Why a zorbex outside systemd did not do what it was asked.
QString RefusalReason(const ControlAnswer& answer) {
    // The order matters: a refusal for lack of permission is named first, then a missing reply,
    // and only after that test may `reply` be dereferenced for its own error text.
    if (answer.notAllowed()) return ConfigStrings().qtext(ConfigText::OutsideControlNotPermitted);
    if (!answer.reply) return ConfigStrings().qtext(ConfigText::OutsideNoAnswer);
    return QString::fromStdString(answer.reply->error);
}

}  // namespace

void ServicePanel::reportIfRefused(const ControlAnswer& answer, ConfigText failed) {
    // Silent only when a reply came and says ok; no reply at all counts as a failure and is
    // reported.
    if (answer.reply && answer.reply->ok) return;
    window_.dialogs().message(&window_, ConfigStrings().qtext(failed) + QStringLiteral(": ") + RefusalReason(answer),
                              MsgIcon::Information, MsgButtons::Ok);
}

void ServicePanel::stopOutside(const Over& over) {
    // This path does not go through commandOver, so the re-check timer is not armed; the `ended`
    // signal prompts the next look instead.
    outside_->order("stop", [this, over](const ControlAnswer& answer) {
        // Its end shows when it comes; until then it runs, and the look says so.
        reportIfRefused(answer, ConfigText::ServiceStopFailed);
        emit commandHandled();
        over();
    });
}

void ServicePanel::reloadOutside(const Over& over) {
    outside_->order("reload", [this, over](const ControlAnswer& answer) {
        reportIfRefused(answer, ConfigText::OutsideReloadFailed);
        saveOver(over);
    });
}

void ServicePanel::askUnit(std::function<void(const UnitSnapshot&)> answered) {
    functions_.manager().RequestSnapshot(ServiceControlFunctions::UnitName(ServiceName), this, std::move(answered));
}

void ServicePanel::requestJob(const QString& method, std::function<void(const ServiceRequestResult&)> answered) {
    // `method` is a method name of systemd's D-Bus manager; the callers here pass StartUnit,
    // StopUnit or ReloadUnit.
    functions_.manager().RequestUnitJob(method, ServiceControlFunctions::UnitName(ServiceName), this,
                                        std::move(answered));
}

void ServicePanel::showServiceStatus(bool withBackground) {
    // Recorded before the early return, so an ask that joins a waiting look still adds its wish:
    // false followed by true gives one query, shown with the background.
    lookWithBackground_ = lookWithBackground_ || withBackground;
    if (lookWaiting_) return;
    // Must be set before add(), which runs the occasion at once when the queue is idle. Set
    // afterwards, it would stay true with no look waiting, and every later ask would be dropped.
    lookWaiting_ = true;
    occasions_.add([this](const Over& over) {
        // From here on a further ask is a look of its own: the state may change after this question.
        lookWaiting_ = false;
        const bool background = std::exchange(lookWithBackground_, false);
        askUnit([this, background, over](const UnitSnapshot& snapshot) {
            showStatus(snapshot.status, background);
            emit statusShown();
            over();
        });
    });
}

void ServicePanel::showStatus(const ServiceStatus& status, bool withBackground) {
    ServicePanelView& view = window_.panel();
    // A unit that systemd calls running takes precedence, and the outside check is then skipped.
    // In every other state, even when systemd is unreachable, a service found outside decides the
    // look.
    const bool outside = status.kind != ServiceStatus::Kind::Running && runningOutsideSystemd();
    // Lifts a block on Stop that an earlier outside look may have left behind.
    if (!outside) allowStop(std::nullopt);
    if (status.kind == ServiceStatus::Kind::Running) {
        view.showRunningLook(withBackground);
    } else if (outside) {
        showOutsideLook(withBackground);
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
    // Evaluated after the task question, so changes made by adding that task can count here too.
    if (window_.unsavedChanges().hasChanged() &&
        dialogs.message(&window_, ConfigStrings().qtext(ConfigText::SaveChangesQuestion), MsgIcon::None,
                        MsgButtons::YesNo) == MsgAnswer::Yes) {
        window_.saveCommand();
    }
    // Queued only after the questions, so an after-save step queued by a save above takes its turn
    // before the start.
    occasions_.add([this](const Over& over) { start(over); });
}

void ServicePanel::start(const Over& over) {
    askUnit([this, over](const UnitSnapshot& snapshot) {
        if (snapshot.status.kind == ServiceStatus::Kind::Running) {
            window_.panel().showRunningLook(false);
            return commandOver(over);
        }
        // A zorbex already working on this directory without systemd must not get a twin.
        if (runningOutsideSystemd()) return commandOver(over);
        requestJob(QStringLiteral("StartUnit"), [this, over](const ServiceRequestResult& started) {
            // When the start did not succeed the look stays as it was, and commandOver arms the
            // re-check either way.
            if (functions_.StartAnswered(started)) window_.panel().showRunningLook(false);
            commandOver(over);
        });
    });
}

void ServicePanel::stopServiceCommand() {
    occasions_.add([this](const Over& over) { stop(over); });
}

void ServicePanel::stop(const Over& over) {
    askUnit([this, over](const UnitSnapshot& snapshot) {
        // Covers NotInstalled and Unreachable as well as stopped: no StopUnit is sent, and the
        // re-check replaces the plain stopped look with the fuller text if that state still holds.
        if (snapshot.status.kind != ServiceStatus::Kind::Running) {
            // systemd would "stop" its inactive unit and leave this one running.
            if (runningOutsideSystemd()) return stopOutside(over);
            window_.panel().showStoppedLook(false);
            return commandOver(over);
        }
        requestJob(QStringLiteral("StopUnit"), [this, over](const ServiceRequestResult& stopped) {
            if (functions_.StopAnswered(stopped)) window_.panel().showStoppedLook(false);
            commandOver(over);
        });
    });
}

void ServicePanel::commandOver(const Over& over) {
    tmrCheck->start();
    emit commandHandled();
    // Last on purpose: over() may begin the next occasion before it returns, and that one should
    // find this command finished and its signal sent.
    over();
}

void ServicePanel::restartAfterSave() {
    occasions_.add([this](const Over& over) { restart(over); });
}

void ServicePanel::restart(const Over& over) {
    askUnit([this, over](const UnitSnapshot& snapshot) {
        if (snapshot.status.kind != ServiceStatus::Kind::Running) {
            if (runningOutsideSystemd()) return reloadOutside(over);
            return saveOver(over);  // a stopped service stays stopped
        }
        // zorbex rereads config.xml on its unit's reload without ending the programs its
        // tasks started; a unit without one, or a refused reload, gets the restart.
        if (!snapshot.canReload) return stopForRestart(over);
        requestJob(QStringLiteral("ReloadUnit"), [this, over](const ServiceRequestResult& reloaded) {
            // The fallback stays within the same occasion: `over` is handed on, not called, so
            // nothing can slip in between the refused reload and the stop.
            if (!reloaded.ok()) return stopForRestart(over);
            tmrCheck->start();
            saveOver(over);
        });
    });
}

void ServicePanel::stopForRestart(const Over& over) {
    requestJob(QStringLiteral("StopUnit"), [this, over](const ServiceRequestResult& stopped) {
        functions_.StopAnswered(stopped);
        window_.panel().showStoppedButtons();
        // Armed whatever StopAnswered returns. The occasion ends here and the start is a later
        // one, so other occasions may run during the three seconds.
        tmrRestart->start();
        saveOver(over);
    });
}

void ServicePanel::saveOver(const Over& over) {
    // Arms no timer itself: a reload has armed the re-check before coming here, and a stop has
    // armed the restart, whose start arms the re-check in turn.
    emit saveHandled();
    over();
}

bool ServicePanel::isServiceOnLocalSystem() { return functions_.IsServiceOnLocalSystem(); }

void ServicePanel::tmrCheck_Timer() {
    // Has an effect when the method is called directly while the timer still runs: the pending
    // timeout is dropped, so the look is not asked for twice.
    tmrCheck->stop();
    showServiceStatus(false);
}

void ServicePanel::tmrRestart_Timer() {
    tmrRestart->stop();
    occasions_.add([this](const Over& over) {
        // Sends the start without asking for the state first; systemd treats a start of an active
        // unit as done. The look is left alone until the re-check.
        requestJob(QStringLiteral("StartUnit"), [this, over](const ServiceRequestResult& started) {
            functions_.StartAnswered(started);
            commandOver(over);
        });
    });
}

}  // namespace plandrel
