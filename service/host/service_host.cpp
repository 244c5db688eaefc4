#include "service/host/service_host.h"

#include <unistd.h>

#include <ctime>

#include "common/install_locations.h"
#include "common/string_table.h"
#include "common/trusted_files.h"
#include "resources/service_text.h"
#include "platform/journal/app_event_log.h"
#include "service/control/scheduled_status.h"

namespace plandrel {

namespace {
constexpr int kListLoadEventId = 109;
constexpr const char* kLoadErrorSource = "Plandrel";

TaskActions WithMail(TaskActions actions, MailActions* mail) {
    if (mail) actions.mail = mail;
    return actions;
}

ServiceHostSetup WithEntryWatch(ServiceHostSetup setup, std::function<void(const std::string&, const std::string&)> watch) {
    setup.writeLog = [inner = std::move(setup.writeLog), watch = std::move(watch)](const std::string& source,
                                                                                   const std::string& message) {
        watch(source, message);
        if (inner) inner(source, message);
    };
    return setup;
}

std::optional<std::string> TimeText(std::optional<std::time_t> when) {
    if (!when) return std::nullopt;
    return IsoLocalTime(*when);
}
}  // namespace

ServiceHost::ServiceHost(ServiceHostSetup setup, QObject* parent)
    : QObject(parent),
      setup_(WithEntryWatch(std::move(setup),
                            [this](const std::string& source, const std::string& message) { noteEntry(source, message); })),
      mailActions_([this] { return Scheduler.get(); }),
      actions_(WithMail(setup_.actions, setup_.mailer ? &mailActions_ : nullptr)),
      runs_(ProgramRunsSetup{setup_.writeLog,
                             [this](const std::string& task, const std::string& detail) {
                                 actions_.mail->SendFailureAlert(task, detail);
                             },
                             setup_.outputSink, setup_.openerWait}),
      dispatcher_(DispatcherSetup{setup_.programDirectory, setup_.launcher, actions_, setup_.writeLog, &runs_}),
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

std::vector<std::string> ServiceHost::untrustedSettings() const {
    return UntrustedSettingsFiles(ConfigDirectory(setup_.programDirectory), {0, ::geteuid()});
}

void ServiceHost::reportLoadError(const std::string& message) {
    setup_.eventLog->LogEvent(EventError, kListLoadEventId, message);
    setup_.writeLog(kLoadErrorSource, message);
}

bool ServiceHost::Start() {
    stopped_ = false;
    if (const auto untrusted = untrustedSettings(); !untrusted.empty()) {
        // Settings someone else could have written are not run, as a task list that
        // cannot be loaded: error entry, journal, the status that prevents a restart.
        reportLoadError(ServiceStrings().text(ServiceText::ServiceNotStarted) + UntrustedFilesMessage(untrusted));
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
    catchUp();
    return true;
}

void ServiceHost::catchUp() {
    if (setup_.stateFile.empty()) return;
    startState_ = LoadStartState(setup_.stateFile);
    // A reload starts afresh: a task may have lost its switch or be gone.
    catchUpNames_.clear();
    for (const ConfigTask& record : Scheduler->Tasks())
        if (MakesUpMissedStarts(record)) catchUpNames_.insert(record.name);
    for (const int index : TasksToCatchUp(Scheduler->Tasks(), setup_.clock->Now(), startState_)) {
        if (!Scheduler) return;  // a stop while one ran
        const std::string name = Scheduler->Tasks()[static_cast<std::size_t>(index)].name;
        TaskTimer_Timer(index);
        setup_.writeLog(name, ServiceStrings().text(ServiceText::MissedStartCaughtUp));
    }
}

void ServiceHost::noteEntry(const std::string& source, const std::string& message) {
    const std::time_t now = std::time(nullptr);
    health_.Note(source, message, now);
    if (setup_.stateFile.empty() || !Scheduler || message != ServiceStrings().text(ServiceText::Executed)) return;
    // Kept on disk only when a task that makes up missed starts has started: once a day
    // at most for each, never for the busy interval tasks.
    startState_[source] = now;
    if (catchUpNames_.count(source)) SaveStartState(setup_.stateFile, startState_);
}

void ServiceHost::Stop() {
    runs_.Stop();
    StopScheduling();
}

void ServiceHost::StopScheduling() {
    stopped_ = true;
    CheckTimer.stop();
    if (!Scheduler) return;
    // Their failure entries come before the stop entry.
    setup_.actions.remote->EndRunningRequests();
    Scheduler.reset();  // the task timers go with it
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStopped));
}

bool ServiceHost::Reload() {
    // Settings that someone else could have changed since the start are not taken: the
    // trusted task list goes on as it was, and the reason is in both logs.
    if (const auto untrusted = untrustedSettings(); !untrusted.empty()) {
        reportLoadError(ServiceStrings().text(ServiceText::SettingsNotReloaded) + UntrustedFilesMessage(untrusted));
        return true;
    }
    // The programs started before go on running (KillMode=process); how they end is
    // still logged and mailed.
    StopScheduling();
    return Start();
}

void ServiceHost::TaskTimer_Timer(int index) {
    if (!Scheduler || Stopping()) return;
    const std::string name = Scheduler->TaskTimer().Tag(index);
    dispatcher_.Dispatch(Scheduler->Index().Last(name), name);
}

bool ServiceHost::RunNow(const std::string& name) {
    if (!Scheduler) return false;
    TaskTimerSet& timers = Scheduler->TaskTimer();
    for (int index = 0; index < timers.Count(); ++index) {
        if (timers.Tag(index) != name) continue;
        TaskTimer_Timer(index);
        return true;
    }
    return false;
}

std::vector<TaskStatus> ServiceHost::TaskStatuses() const {
    std::vector<TaskStatus> statuses;
    if (!Scheduler) return statuses;
    const LocalMoment now = setup_.clock->Now();
    const std::time_t nowTime = std::time(nullptr);
    const TaskTimerSet& timers = Scheduler->TaskTimer();
    const TaskTable& tasks = Scheduler->Tasks();
    statuses.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const ConfigTask& record = tasks[i];
        // A counting timer knows best; otherwise the schedule tells when it will start.
        const auto left = timers.SecondsLeft(static_cast<int>(i));
        TaskStatus status = ScheduledStatus(record, now, left ? std::optional<std::time_t>(nowTime + *left) : std::nullopt);
        if (const TaskHealthRecord* health = health_.Find(record.name)) {
            status.lastStart = TimeText(health->lastStart);
            status.lastResult = health->lastResult;
        }
        if (const auto pid = runs_.RunningPid(record.name)) status.pid = *pid;
        statuses.push_back(std::move(status));
    }
    return statuses;
}

void ServiceHost::ChildrenExited(const std::vector<ChildExit>& exits) {
    for (const ChildExit& exit : exits) runs_.Exited(exit);
}

void ServiceHost::Scheduler_ListLoadErr(const std::string& errMsg) {
    reportLoadError(errMsg);
    emit stopRequested();
}

}  // namespace plandrel
