#include "service/service_host.h"

#include <ctime>

#include "common/schedule_preview.h"
#include "common/string_table.h"
#include "common/task_kind_text.h"
#include "platform/journal/app_event_log.h"
#include "resources/service_text.h"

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
      dispatcher_(DispatcherSetup{setup_.programDirectory, setup_.launcher, actions_, setup_.writeLog, &runs_}) {
    CheckTimer.setInterval(1000);
    connect(&CheckTimer, &QTimer::timeout, this, [this] {
        if (Scheduler) Scheduler->CheckTaskTimers();
    });
}

ServiceHost::~ServiceHost() = default;

bool ServiceHost::Start() {
    CheckTimer.setInterval(1000);
    TaskSchedulerSetup schedulerSetup;
    schedulerSetup.programDirectory = setup_.programDirectory;
    schedulerSetup.appTitle = setup_.appTitle;
    schedulerSetup.exeName = setup_.exeName;
    schedulerSetup.clock = setup_.clock;
    schedulerSetup.ListLoadErr = [this](const std::string& errMsg) { Scheduler_ListLoadErr(errMsg); };
    schedulerSetup.runTask = [this](int index) { TaskTimer_Timer(index); };
    schedulerSetup.mailer = setup_.mailer;
    schedulerSetup.writeLog = setup_.writeLog;
    Scheduler = std::make_unique<TaskScheduler>(std::move(schedulerSetup),
                                                setup_.makeTaskTimers([this](int index) { TaskTimer_Timer(index); }));

    if (!Scheduler->LoadTaskList()) {
        Scheduler.reset();
        return false;
    }
    CheckTimer.start();
    // A bad mail entry is logged and asks for the stop through ListLoadErr; the start
    // itself goes on.
    Scheduler->LoadMailSettings();
    Scheduler->InitTaskTimers();
    Scheduler->CheckTaskTimers();
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStarted));
    catchUp();
    return true;
}

void ServiceHost::catchUp() {
    if (setup_.stateFile.empty()) return;
    startState_ = LoadStartState(setup_.stateFile);
    for (const TaskRecord& record : Scheduler->Tasks())
        if (record.CatchUp) catchUpNames_.insert(record.Name);
    for (const int index : TasksToCatchUp(Scheduler->Tasks(), setup_.clock->Now(), startState_)) {
        if (!Scheduler) return;  // a stop while one ran
        const std::string name = Scheduler->Tasks()[static_cast<std::size_t>(index)].Name;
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
    CheckTimer.stop();
    runs_.Stop();
    if (!Scheduler) return;
    Scheduler.reset();  // the task timers go with it
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStopped));
}

void ServiceHost::TaskTimer_Timer(int index) {
    if (!Scheduler) return;
    dispatcher_.Dispatch(Scheduler->Tasks(), Scheduler->TaskTimer().Tag(index));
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
    const auto& texts = ConfigStrings();
    const LocalMoment now = setup_.clock->Now();
    const std::time_t nowTime = std::time(nullptr);
    const TaskTimerSet& timers = Scheduler->TaskTimer();
    const TaskTable& tasks = Scheduler->Tasks();
    statuses.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const TaskRecord& record = tasks[i];
        TaskStatus status;
        status.name = record.Name;
        status.kind = TaskKindText(record.Type, texts);
        status.schedule = ScheduleSummary(record, texts);
        // A counting timer knows best; otherwise the schedule tells when it will start.
        if (const auto left = timers.SecondsLeft(static_cast<int>(i)))
            status.nextRun = IsoLocalTime(nowTime + *left);
        else if (const auto next = NextRun(record, now))
            status.nextRun = IsoLocalTime(TimeOfMoment(*next));
        if (const TaskHealthRecord* health = health_.Find(record.Name)) {
            status.lastStart = TimeText(health->lastStart);
            status.lastResult = health->lastResult;
        }
        if (const auto pid = runs_.RunningPid(record.Name)) status.pid = *pid;
        statuses.push_back(std::move(status));
    }
    return statuses;
}

void ServiceHost::ChildrenExited(const std::vector<ChildExit>& exits) {
    for (const ChildExit& exit : exits) runs_.Exited(exit);
}

void ServiceHost::Scheduler_ListLoadErr(const std::string& errMsg) {
    setup_.eventLog->LogEvent(EventError, kListLoadEventId, errMsg);
    setup_.writeLog(kLoadErrorSource, errMsg);
    emit stopRequested();
}

}  // namespace plandrel
