#include "service/service_host.h"

#include <unistd.h>

#include "common/string_table.h"
#include "common/trusted_files.h"
#include "resources/service_text.h"
#include "platform/journal/app_event_log.h"

namespace plandrel {

namespace {
constexpr int kListLoadEventId = 109;
constexpr const char* kLoadErrorSource = "Plandrel";

TaskActions WithMail(TaskActions actions, MailActions* mail) {
    if (mail) actions.mail = mail;
    return actions;
}
}  // namespace

ServiceHost::ServiceHost(ServiceHostSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      mailActions_([this] { return Scheduler.get(); }),
      dispatcher_(DispatcherSetup{setup_.programDirectory, setup_.launcher,
                                  WithMail(setup_.actions, setup_.mailer ? &mailActions_ : nullptr),
                                  setup_.writeLog}),
      CheckTimer([this] { if (Scheduler && !Stopping()) Scheduler->CheckTaskTimers(); },
                 setup_.wallClock,
                 setup_.makeWallAlarm ? setup_.makeWallAlarm() : nullptr) {
    CheckTimer.setPlan([this] {
        if (!Scheduler || Stopping()) return 1;
        return setup_.clock->WallSecondsFor(Scheduler->SecondsToNextDecision());
    });
    setup_.clock->OnClockSet([this] { CheckTimer.clockWasSet(); });
}

ServiceHost::~ServiceHost() { setup_.clock->OnClockSet({}); }

bool ServiceHost::Stopping() const { return stopped_ || (setup_.stopSeen && setup_.stopSeen()); }

bool ServiceHost::Start() {
    stopped_ = false;
    if (const auto untrusted = UntrustedProgramFiles(setup_.programDirectory, {0, ::geteuid()}); !untrusted.empty()) {
        // Settings someone else could have written are not run, as a task list that
        // cannot be loaded: error entry, journal, the status that prevents a restart.
        const std::string message = "Der Dienst wurde nicht gestartet. " + UntrustedFilesMessage(untrusted);
        setup_.eventLog->LogEvent(EventError, kListLoadEventId, message);
        setup_.writeLog(kLoadErrorSource, message);
        return false;
    }
    TaskSchedulerSetup schedulerSetup;
    schedulerSetup.programDirectory = setup_.programDirectory;
    schedulerSetup.appTitle = setup_.appTitle;
    schedulerSetup.exeName = setup_.exeName;
    schedulerSetup.clock = setup_.clock;
    schedulerSetup.ListLoadErr = [this](const std::string& errMsg) { Scheduler_ListLoadErr(errMsg); };
    schedulerSetup.runTask = [this](int index) { TaskTimer_Timer(index); };
    schedulerSetup.mailer = setup_.mailer;
    schedulerSetup.mailQueue = setup_.mailQueue;
    schedulerSetup.writeLog = setup_.writeLog;
    schedulerSetup.timersSwitched = [this] { CheckTimer.replan(); };
    Scheduler = std::make_unique<TaskScheduler>(std::move(schedulerSetup),
                                                setup_.makeTaskTimers([this](int index) { TaskTimer_Timer(index); }));

    if (!Scheduler->LoadTaskList()) {
        Scheduler.reset();
        return false;
    }
    // A bad mail entry is logged and asks for the stop through ListLoadErr; the start
    // itself goes on.
    Scheduler->LoadMailSettings();
    Scheduler->InitTaskTimers();
    Scheduler->CheckTaskTimers();
    CheckTimer.start();  // planned from what that first evaluation left
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStarted));
    return true;
}

void ServiceHost::Stop() {
    stopped_ = true;
    CheckTimer.stop();
    if (!Scheduler) return;
    // Their failure entries come before the stop entry.
    setup_.actions.remote->EndRunningRequests();
    Scheduler.reset();  // the task timers go with it
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStopped));
}

bool ServiceHost::Reload() {
    Stop();
    return Start();
}

void ServiceHost::TaskTimer_Timer(int index) {
    if (!Scheduler || Stopping()) return;
    const std::string name = Scheduler->TaskTimer().Tag(index);
    dispatcher_.Dispatch(Scheduler->Index().Last(name), name);
}

void ServiceHost::Scheduler_ListLoadErr(const std::string& errMsg) {
    setup_.eventLog->LogEvent(EventError, kListLoadEventId, errMsg);
    setup_.writeLog(kLoadErrorSource, errMsg);
    emit stopRequested();
}

}  // namespace plandrel
