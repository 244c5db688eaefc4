#pragma once
// The running service: the start request (load the task list, arm the timers, evaluate
// once, log the start), the CheckTimer that evaluates on the second whenever the schedule
// can decide something, the task timers' handler and the stop request. Everything runs on the thread of the Qt event loop, one event at a time.

#include <QObject>

class QTimer;

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/control_protocol.h"
#include "platform/process/child_exit.h"
#include "service/context/service_context.h"
#include "service/host/host_state.h"
#include "service/results/output_forwarder.h"
#include "service/results/program_runs.h"
#include "service/schedule/scheduler_mail_actions.h"
#include "service/schedule/second_timer.h"
#include "service/schedule/run_slices.h"
#include "service/schedule/start_state.h"
#include "service/dispatch/task_dispatcher.h"
#include "service/schedule/task_scheduler.h"

namespace plandrel {

class AppEventLog;

struct ServiceHostSetup {
    std::filesystem::path programDirectory;
    std::string appTitle;  // program title and file name for error reports
    std::string exeName;
    AppEventLog* eventLog = nullptr;
    ProgramLauncher* launcher = nullptr;
    // The mail of these serves only when the context has no mail queue; with one, alert
    // and log mails go out through the running scheduler's mail settings.
    TaskActions actions;
    // True from the moment a stop is requested, before the loop has handled it: from then
    // on no task starts. Unset: only stop() counts.
    std::function<bool()> stopSeen;
    // The alarm the evaluation sleeps on, set to the context clock's wall time; unset: a
    // timerfd on the system clock (the context's clock is the system's then).
    std::function<std::unique_ptr<WallAlarm>()> makeWallAlarm;
    // Makes the task timer set; its timers call the handler with their index.
    std::function<std::unique_ptr<TaskTimerSet>(TaskTimerSet::TimerHandler)> makeTaskTimers;
    // Where the captured output lines of hidden programs go (the journal).
    OutputLineSink outputSink;
    std::chrono::milliseconds openerWait{5000};
    // zorbex.state, each task's last start, result and duration across restarts; empty:
    // nothing is kept.
    std::filesystem::path stateFile;
    // The journal record of each outcome; unset: none beyond the mirror of its entry.
    OutcomeSink journal;
    // Writes an outcome's log.xml entry when the journal has its record already (no second
    // copy on standard error); unset: the context's writer.
    LogWriter writeOutcomeEntry;
    // Told when task timers were switched on or off, which moves next runs without a run.
    std::function<void()> nextRunsMoved{};
};

class ServiceHost final : public QObject {
    Q_OBJECT
public:
    // The source of the host's own log.xml entries.
    static constexpr const char* kLogSource = "zorbex";

    // `context` must outlive the host; the host's parts report through it.
    ServiceHost(const ServiceContext& context, ServiceHostSetup setup, QObject* parent = nullptr);
    ~ServiceHost() override;

    // The start request. False when the task list could not be loaded: the reason is in
    // both logs and the service must end.
    bool start();
    // The stop request: no task runs after it, requests still running are ended and
    // logged as failed, then the stop is logged.
    void stop();
    // The reload request (systemctl reload): the new config.xml is read first, beside the
    // running task list; once it loads, a stop and a start as a restart would do them, in
    // the same process, so programs that tasks started stay its children. Settings the
    // start would refuse (untrusted, unreadable, no task, a bad task or mail entry) leave
    // the running task list and its timers as they were; the reason is logged.
    void reload();
    HostState state() const { return state_; }
    bool isRunning() const { return state_ == HostState::Running; }

    // Timer `index` (or the evaluation) says its task is due: started now or, in a burst,
    // in a later slice (RunSlices).
    void TaskTimer_Timer(int index);
    TaskScheduler* scheduler() { return scheduler_.get(); }
    // Children the launcher reaped: how the started programs ended.
    void childrenExited(const std::vector<ChildExit>& exits);

    // Runs the task named `name` now, exactly as its timer would. False when no task has
    // that name or the service does not run.
    bool runNow(const std::string& name);
    // The same for a caller that hears how it went: `respond` gets the start's outcome, or
    // with `untilEnd` the run's end (a program's exit, a remote check's result, a log
    // mail's delivery); unknown_task when it cannot run, service_stopped when the service
    // stops first.
    bool runNow(const std::string& name, bool untilEnd, std::function<void(const ControlReply&)> respond);
    // Every outcome, after the host's own views have taken it: for other views (metrics).
    void addOutcomeListener(OutcomeSink listener) { listeners_.push_back(std::move(listener)); }
    // Where the parts made outside the host (the remote checks) hand their outcomes: the
    // same fan-out as the host's own parts'.
    void reportOutcome(const TaskOutcome& outcome) { takeOutcome(outcome); }
    // Every task with its schedule, next run, last start and result, running program.
    std::vector<TaskStatus> taskStatuses() const;

signals:
    // ListLoadErr asks for the service to stop. It is delivered after the start request
    // has been handled to its end, like a stop request from the service manager.
    void stopRequested();

private:
    // The one place the state changes; each change goes to the journal.
    void enter(HostState next);
    // Running, and no stop asked for; a stop seen here makes the host Stopping.
    bool runsTasks();
    // The evaluation on the second.
    void evaluate();
    // config.xml read into a scheduler that is not armed yet.
    struct LoadedSettings {
        std::unique_ptr<TaskScheduler> scheduler;
        bool taskListLoaded = false;
        // Why the settings cannot be used, as ListLoadErr words them: the task list's
        // problem, or the mail settings' after a good task list. Empty: all usable.
        std::vector<std::string> problems;
        std::string parseError;  // the parser's reason when the file is no XML
    };
    // Reads config.xml once for the task list and the mail settings; nothing is reported.
    LoadedSettings loadSettings();
    // Takes `scheduler` as the running one: arms, evaluates, logs the start, catches up.
    // With the scheduler a reload stopped: the unchanged tasks go on from its state.
    void startScheduling(std::unique_ptr<TaskScheduler> scheduler, TaskScheduler* previous = nullptr);
    // The stop without ending the following of started programs (a reload keeps them);
    // gives back the scheduler it stopped, its timers not yet gone.
    std::unique_ptr<TaskScheduler> stopScheduling();
    void Scheduler_ListLoadErr(const std::string& errMsg);
    // Why the settings folder or a file in it is not trusted; empty when all are.
    std::vector<std::string> untrustedSettings() const;
    // A settings problem, in the journal and log.xml.
    void reportLoadError(const std::string& message);
    // Every run outcome passes here: the entry, the journal, the memory, the callers that
    // wait for it, the listeners.
    void takeOutcome(const TaskOutcome& outcome);
    void answerWaiters(const TaskOutcome& outcome);
    void answerAllWaiters(const ControlReply& reply);
    void catchUp();
    // Starts the last task named `name` at once, as it now stands.
    void dispatchNamed(const std::string& name);
    // zorbex.state: read once, at the first start; written a second after a change at
    // most, and at the stop.
    void loadMemory();
    void saveMemory();

    struct RunWaiter {
        std::string task;
        bool untilEnd = false;
        bool begun = false;  // its run has begun: only its end counts now
        std::int64_t pid = 0;  // the program it waits for, when one was started
        std::function<void(const ControlReply&)> respond;
    };

    // The context the host was given, whose outcomes come to the host.
    ServiceContext context_;
    ServiceHostSetup setup_;
    HostState state_ = HostState::Stopped;
    RememberedRuns memory_;
    bool memoryLoaded_ = false;
    QTimer* memoryWrite_ = nullptr;
    std::vector<RunWaiter> waiters_;
    std::vector<OutcomeSink> listeners_;
    SchedulerMailActions mailActions_;
    TaskActions actions_;
    ProgramRuns runs_;
    TaskDispatcher dispatcher_;
    SecondTimer CheckTimer;
    // Due starts, in slices of the loop's turns: a thousand due at once never hold the loop.
    RunSlices slices_;
    std::unique_ptr<TaskScheduler> scheduler_;
    std::vector<std::string> loadProblems_;  // collects ListLoadErr while loadSettings() reads
};

}  // namespace plandrel
