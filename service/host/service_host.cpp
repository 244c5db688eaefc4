#include "service/host/service_host.h"

#include <unistd.h>

#include <unordered_set>

#include <QTimer>

#include "common/config_names.h"
#include "common/install_locations.h"
#include "common/own_file.h"
#include "common/shown_name.h"
#include "common/string_table.h"
#include "common/trusted_files.h"
#include "resources/service_text.h"
#include "platform/clock/timerfd_wall_alarm.h"
#include "platform/journal/app_event_log.h"
#include "service/control/scheduled_status.h"
#include "service/results/run_outcome.h"
#include "service/schedule/config_document.h"

namespace plandrel {

namespace {
constexpr int kListLoadEventId = 109;
constexpr const char* kLoadErrorSource = "Plandrel";

TaskActions WithMail(TaskActions actions, MailActions* mail) {
    if (mail) actions.mail = mail;
    return actions;
}

// A burst of outcomes costs one write of zorbex.state.
constexpr std::chrono::seconds kMemoryWriteDelay{1};

// The answer to a caller of "run": ok for a start, an accepted action or a success.
ControlReply ReplyOf(const TaskOutcome& outcome) {
    ControlReply reply;
    reply.ok = outcome.kind == OutcomeKind::Started || outcome.kind == OutcomeKind::Success;
    reply.outcome = std::string(OutcomeWord(outcome.kind));
    if (!reply.ok) reply.text = outcome.text;
    reply.exitStatus = outcome.exitStatus;
    if (outcome.kind == OutcomeKind::Signal && outcome.signal) reply.signal = SignalName(*outcome.signal);
    return reply;
}

// The system's own alarm unless the setup brings one: it also hears of the clock being set.
std::unique_ptr<WallAlarm> MakeWallAlarm(const ServiceHostSetup& setup) {
    if (setup.makeWallAlarm) return setup.makeWallAlarm();
    auto timerfd = std::make_unique<TimerfdWallAlarm>();
    if (timerfd->Valid()) return timerfd;
    return nullptr;  // a wait on the monotonic clock
}

std::optional<std::string> TimeText(std::optional<std::time_t> when) {
    if (!when) return std::nullopt;
    return IsoLocalTime(*when);
}
}  // namespace

ServiceHost::ServiceHost(const ServiceContext& context, ServiceHostSetup setup, QObject* parent)
    : QObject(parent),
      context_{context.clock, context.writeLog, context.mailQueue,
               [this](const TaskOutcome& outcome) { takeOutcome(outcome); }},
      setup_(std::move(setup)),
      memoryWrite_(new QTimer(this)),
      mailActions_([this] { return scheduler_.get(); }),
      actions_(WithMail(setup_.actions, context_.mailQueue ? &mailActions_ : nullptr)),
      runs_(context_,
            ProgramRunsSetup{[this](const std::string& task, const std::string& detail) {
                                 actions_.mail->SendFailureAlert(task, detail);
                             },
                             setup_.outputSink, setup_.openerWait}),
      dispatcher_(context_, DispatcherSetup{setup_.programDirectory, setup_.launcher, actions_, &runs_}),
      CheckTimer([this] { evaluate(); },
                 [this] { return context_.clock.WallNow(); },
                 MakeWallAlarm(setup_)),
      slices_([this](const std::string& name) {
          if (!runsTasks()) {
              slices_.Clear();
              return;
          }
          // Waiting starts outlive a reload: each runs as its task now stands, if it still exists.
          dispatchNamed(name);
      }) {
    CheckTimer.setPlan([this] {
        if (!runsTasks()) return 1;
        return context_.clock.WallSecondsFor(scheduler_->SecondsToNextDecision());
    });
    context_.clock.OnClockSet([this] { CheckTimer.clockWasSet(); });
    memoryWrite_->setSingleShot(true);
    memoryWrite_->setInterval(kMemoryWriteDelay);
    connect(memoryWrite_, &QTimer::timeout, this, [this] { saveMemory(); });
}

ServiceHost::~ServiceHost() { context_.clock.OnClockSet({}); }

void ServiceHost::enter(HostState next) {
    if (next == state_) return;
    setup_.eventLog->LogDebug(HostStateChangeLine(state_, next));
    state_ = next;
}

bool ServiceHost::runsTasks() {
    if (state_ == HostState::Running && setup_.stopSeen && setup_.stopSeen()) enter(HostState::Stopping);
    return state_ == HostState::Running;
}

std::vector<std::string> ServiceHost::untrustedSettings() const {
    return UntrustedSettingsFiles(ConfigDirectory(setup_.programDirectory), {0, ::geteuid()});
}

void ServiceHost::reportLoadError(const std::string& message) {
    setup_.eventLog->LogEvent(EventError, kListLoadEventId, message);
    context_.writeLog(kLoadErrorSource, message);
}

bool ServiceHost::start() {
    enter(HostState::Starting);
    if (const auto untrusted = untrustedSettings(); !untrusted.empty()) {
        // Settings someone else could have written are not run, as a task list that
        // cannot be loaded: error entry, journal, the status that prevents a restart.
        reportLoadError(ServiceStrings().text(ServiceText::ServiceNotStarted) + UntrustedFilesMessage(untrusted));
        enter(HostState::Stopped);
        return false;
    }
    LoadedSettings loaded = loadSettings();
    if (!loaded.taskListLoaded) {
        Scheduler_ListLoadErr(loaded.problems.front());
        enter(HostState::Stopped);
        return false;
    }
    // A bad mail entry is logged and asks for the stop through ListLoadErr; the start
    // itself goes on.
    for (const std::string& problem : loaded.problems) Scheduler_ListLoadErr(problem);
    loadMemory();  // before the first evaluation, whose starts it takes in
    startScheduling(std::move(loaded.scheduler));
    return true;
}

ServiceHost::LoadedSettings ServiceHost::loadSettings() {
    TaskSchedulerSetup schedulerSetup;
    schedulerSetup.programDirectory = setup_.programDirectory;
    schedulerSetup.appTitle = setup_.appTitle;
    schedulerSetup.exeName = setup_.exeName;
    // Only the loading below raises it: the caller decides what a problem means.
    schedulerSetup.ListLoadErr = [this](const std::string& errMsg) { loadProblems_.push_back(errMsg); };
    schedulerSetup.runTask = [this](int index) { TaskTimer_Timer(index); };
    schedulerSetup.timersSwitched = [this] {
        CheckTimer.replan();
        if (setup_.nextRunsMoved) setup_.nextRunsMoved();
    };
    LoadedSettings loaded;
    loaded.scheduler = std::make_unique<TaskScheduler>(context_, std::move(schedulerSetup),
                                                       setup_.makeTaskTimers([this](int index) { TaskTimer_Timer(index); }));
    loadProblems_.clear();
    {
        // Parsed once for both readers, and let go before the first evaluation.
        const ConfigDocument config =
            ConfigDocument::Load(ConfigDirectory(setup_.programDirectory) / config_names::kFileName);
        if (!config.loaded) loaded.parseError = config.document.parseError().reason;
        loaded.taskListLoaded = loaded.scheduler->LoadTaskList(config);
        if (loaded.taskListLoaded) loaded.scheduler->LoadMailSettings(config);
    }
    loaded.problems = std::move(loadProblems_);
    loadProblems_.clear();
    return loaded;
}

void ServiceHost::startScheduling(std::unique_ptr<TaskScheduler> scheduler, TaskScheduler* previous) {
    scheduler_ = std::move(scheduler);
    enter(HostState::Running);
    scheduler_->InitTaskTimers(previous);
    scheduler_->CheckTaskTimers();
    CheckTimer.start();  // planned from what that first evaluation left
    context_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStarted));
    catchUp();
}

void ServiceHost::loadMemory() {
    if (memoryLoaded_ || setup_.stateFile.empty()) return;
    memoryLoaded_ = true;
    if (const auto refused = SymbolicLinkRefusal(setup_.stateFile)) reportLoadError(*refused);
    memory_ = LoadRememberedRuns(setup_.stateFile);
}

void ServiceHost::saveMemory() {
    memoryWrite_->stop();
    if (setup_.stateFile.empty() || !memoryLoaded_) return;
    if (scheduler_) {
        // Tasks that are gone are forgotten.
        std::unordered_set<std::string_view> names;
        for (const ConfigTask& record : scheduler_->Tasks()) names.insert(record.name);
        std::erase_if(memory_, [&names](const auto& entry) { return !names.count(entry.first); });
    }
    SaveRememberedRuns(setup_.stateFile, memory_);
}

void ServiceHost::catchUp() {
    if (setup_.stateFile.empty()) return;
    const StartState starts = StartsOf(memory_);
    for (const int index : TasksToCatchUp(scheduler_->Tasks(), context_.clock.Now(), starts)) {
        if (state_ != HostState::Running) return;  // a stop while one ran
        const std::string name = scheduler_->Tasks()[static_cast<std::size_t>(index)].name;
        // Not through the slices: the note must follow its own start's entry.
        dispatchNamed(name);
        dispatcher_.AfterDispatches([this, name] {
            ReportOutcome(context_, OutcomeOf(context_, name, OutcomeKind::CaughtUp, ServiceText::MissedStartCaughtUp));
        });
    }
}

void ServiceHost::takeOutcome(const TaskOutcome& outcome) {
    if (!outcome.text.empty()) {
        const LogWriter& write = setup_.writeOutcomeEntry ? setup_.writeOutcomeEntry : context_.writeLog;
        if (write) write(outcome.source(), outcome.text);
    }
    if (setup_.journal) setup_.journal(outcome);
    RememberedRun& remembered = memory_[outcome.task];
    const RememberedRun before = remembered;
    remembered.Take(outcome);
    // Kept on disk a moment later: the timer runs only after a change.
    if (!(remembered == before) && !setup_.stateFile.empty() && !memoryWrite_->isActive()) memoryWrite_->start();
    answerWaiters(outcome);
    for (const OutcomeSink& listener : listeners_) listener(outcome);
}

void ServiceHost::answerWaiters(const TaskOutcome& outcome) {
    for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
        // A catch-up note, and once a waiter's run has begun, another run's outcome (a later
        // start, an earlier program's end), are not its answer.
        const bool ofAnotherRun = waiter->begun && (outcome.kind == OutcomeKind::Started || outcome.kind == OutcomeKind::Skipped ||
                                                    outcome.kind == OutcomeKind::StartFailed || outcome.pid != waiter->pid);
        if (waiter->task != outcome.task || outcome.kind == OutcomeKind::CaughtUp || ofAnotherRun) {
            ++waiter;
            continue;
        }
        if (waiter->untilEnd && outcome.kind == OutcomeKind::Started && outcome.endsLater) {
            waiter->begun = true;
            waiter->pid = outcome.pid;
            ++waiter;
            continue;
        }
        auto respond = std::move(waiter->respond);
        waiter = waiters_.erase(waiter);
        if (respond) respond(ReplyOf(outcome));
    }
}

void ServiceHost::answerAllWaiters(const ControlReply& reply) {
    std::vector<RunWaiter> waiters;
    waiters.swap(waiters_);
    for (RunWaiter& waiter : waiters)
        if (waiter.respond) waiter.respond(reply);
}

void ServiceHost::stop() {
    // Whoever waits for a run hears that it will not be followed to its end.
    answerAllWaiters(ControlReply::Refused(kErrorServiceStopped));
    saveMemory();
    runs_.Stop();
    if (state_ != HostState::Stopped) enter(HostState::Stopping);
    stopScheduling();
    enter(HostState::Stopped);
}

std::unique_ptr<TaskScheduler> ServiceHost::stopScheduling() {
    CheckTimer.stop();
    if (!scheduler_) return nullptr;
    // Their failure entries come before the stop entry.
    setup_.actions.remote->EndRunningRequests();
    std::unique_ptr<TaskScheduler> stopped = std::move(scheduler_);
    context_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStopped));
    return stopped;  // its task timers go with it, unless a reload takes them over first
}

void ServiceHost::reload() {
    const auto& strings = ServiceStrings();
    // Settings that someone else could have changed since the start are not taken: the
    // trusted task list goes on as it was, and the reason is in both logs.
    if (const auto untrusted = untrustedSettings(); !untrusted.empty()) {
        reportLoadError(strings.text(ServiceText::SettingsNotReloaded) + UntrustedFilesMessage(untrusted));
        return;
    }
    // The new settings are read beside the running ones, whose timers go on untouched:
    // settings the start would refuse leave the running task list as it was.
    const HostState before = state_;
    enter(HostState::Reloading);
    LoadedSettings loaded = loadSettings();
    if (!loaded.problems.empty()) {
        std::string reason = loaded.problems.front();
        if (!loaded.parseError.empty()) reason += " " + loaded.parseError;
        reportLoadError(strings.text(ServiceText::SettingsNotReloaded) + reason);
        enter(before);
        return;
    }
    // The programs started before go on running (KillMode=process); how they end is
    // still logged and mailed. A task that stayed as it was keeps its timer and fired mark,
    // so saving the settings more often than its interval does not hold it back.
    const std::unique_ptr<TaskScheduler> previous = stopScheduling();
    startScheduling(std::move(loaded.scheduler), previous.get());
}

void ServiceHost::dispatchNamed(const std::string& name) {
    if (const ConfigTask* record = scheduler_->Index().Last(name)) dispatcher_.Dispatch(record, name);
}

void ServiceHost::evaluate() {
    if (!runsTasks()) return;
    const std::uint64_t switches = scheduler_->TaskTimer().Switches();
    scheduler_->CheckTaskTimers();
    // A timer switched on or off (a window opened or closed) moves a next run without any
    // run: the views that show next runs hear of it.
    if (scheduler_ && scheduler_->TaskTimer().Switches() != switches && setup_.nextRunsMoved) setup_.nextRunsMoved();
}

void ServiceHost::TaskTimer_Timer(int index) {
    if (!runsTasks()) return;
    slices_.Run(scheduler_->TaskTimer().Tag(index));
}

bool ServiceHost::runNow(const std::string& name) { return runNow(name, false, {}); }

bool ServiceHost::runNow(const std::string& name, bool untilEnd, std::function<void(const ControlReply&)> respond) {
    const auto unknown = [&respond] {
        if (respond) respond(ControlReply::Refused(kErrorUnknownTask));
        return false;
    };
    if (state_ != HostState::Running) return unknown();
    TaskTimerSet& timers = scheduler_->TaskTimer();
    // The raw name first, through the index: a name that looks like another one's shown form
    // still means itself. Timer i is task i's, as long as task i has one.
    std::optional<int> found = scheduler_->Index().FirstNamed(name);
    if (found && *found >= timers.Count()) found.reset();
    // Only a name typed in its shown form needs the walk.
    for (int index = 0; !found && index < timers.Count(); ++index)
        if (NameMatches(timers.Tag(index), name)) found = index;
    if (!found) return unknown();
    // Its outcome may be known at once, within the dispatch.
    if (respond) waiters_.push_back(RunWaiter{timers.Tag(*found), untilEnd, false, 0, std::move(respond)});
    TaskTimer_Timer(*found);
    return true;
}

std::vector<TaskStatus> ServiceHost::taskStatuses() const {
    std::vector<TaskStatus> statuses;
    if (!scheduler_) return statuses;
    const TaskTable& tasks = scheduler_->Tasks();
    statuses.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const ConfigTask& record = tasks[i];
        TaskStatus status = ScheduledStatus(record, scheduler_->NextRun(static_cast<int>(i)));
        if (const auto remembered = memory_.find(record.name); remembered != memory_.end()) {
            const RememberedRun& run = remembered->second;
            status.lastStart = TimeText(run.lastStart);
            status.lastResult = run.LastResult();
            if (run.lastOutcome) status.lastOutcome = std::string(OutcomeWord(*run.lastOutcome));
            status.lastDuration = run.lastDuration;
            status.lastSuccess = TimeText(run.lastSuccess);
            status.lastFailure = TimeText(run.lastFailure);
        }
        if (const auto pid = runs_.RunningPid(record.name)) status.pid = *pid;
        statuses.push_back(std::move(status));
    }
    return statuses;
}

void ServiceHost::childrenExited(const std::vector<ChildExit>& exits) {
    for (const ChildExit& exit : exits) runs_.Exited(exit);
}

void ServiceHost::Scheduler_ListLoadErr(const std::string& errMsg) {
    reportLoadError(errMsg);
    emit stopRequested();
}

}  // namespace plandrel
