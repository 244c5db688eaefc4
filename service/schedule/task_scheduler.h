#pragma once
// The one TaskScheduler of a running service: it owns the task table read at the start
// request and the task timers, and evaluates the schedule on the seconds where it can
// decide something. Its plan knows for every task the next second its evaluation could
// act (next_decision.h) and is kept up to date only for what a run or a switch of a timer
// changed, so an evaluation looks only at the tasks due then, in index order, and the plan
// (SecondsToNextDecision, NextRun) never walks the task table. It acts through what it is
// given: the clock, the timer set and the handler that runs task i (the dispatcher's
// TaskTimer_Timer).

#include <filesystem>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/next_decision.h"
#include "common/config_model.h"
#include "service/context/service_context.h"
#include "service/schedule/config_document.h"
#include "service/schedule/decision_queue.h"
#include "service/schedule/scheduler_mail.h"
#include "service/schedule/task_index.h"
#include "service/schedule/task_timer_set.h"

namespace plandrel {

struct TaskSchedulerSetup {
    std::filesystem::path programDirectory;  // where log.xml and the pass phrase setting live
    std::string appTitle;                    // shown in the error report
    std::string exeName;
    std::function<void(const std::string& errMsg)> ListLoadErr;
    std::function<void(int index)> runTask;  // TaskTimer_Timer(index)
    // A task timer was switched outside an evaluation: what the next one sees has changed.
    std::function<void()> timersSwitched;
};

class TaskScheduler {
public:
    // The schedule is evaluated at the context's clock; mails wait in its queue.
    TaskScheduler(const ServiceContext& context, TaskSchedulerSetup setup, std::unique_ptr<TaskTimerSet> timers);

    std::string Get_TaskPath(const std::string& sAppAlias) const;
    std::int16_t Get_TaskType(const std::string& sAppAlias) const;

    // Reads the task list of config.xml; on failure raises ListLoadErr once with the reason.
    bool LoadTaskList(const ConfigDocument& config);
    // Creates timer i for task i (tag = name, interval from the record, disabled). With the
    // scheduler that ran before a reload: a task whose name, place among the tasks of that
    // name and schedule are unchanged takes over its timer (on or off, with its count) and
    // its fired mark from there; every other task starts afresh.
    void InitTaskTimers(TaskScheduler* previous = nullptr);
    // One evaluation of the schedule at the clock's now.
    void CheckTaskTimers();
    // Seconds of local time from the clock's now to the first second (now included) whose
    // evaluation could act, at most to the next midnight; until then the service may sleep.
    int SecondsToNextDecision();
    // When task `index` next runs as the plan stands: a start-time task at its start, an
    // interval task when its timer reaches the interval (counting from its next enabling
    // while it is off). The same answer between calls until that time has passed; nothing
    // when it will not run.
    std::optional<std::time_t> NextRun(int index) const;
    void DisableTimer(const std::string& sTaskName);

    // Mail settings from the same config.xml; a bad entry raises ListLoadErr.
    bool LoadMailSettings(const ConfigDocument& config) { return mail_.LoadMailSettings(config); }
    void SendAlertMail(const std::string& sAppAlias, const std::string& detail = {}) {
        mail_.SendAlertMail(sAppAlias, detail);
    }
    Result<> SendLogFile(const std::string& sTaskName) { return mail_.SendLogFile(sTaskName, index_); }
    void SendLogFileAsync(const std::string& sTaskName, ActionDone done) {
        mail_.SendLogFileAsync(sTaskName, index_, std::move(done));
    }

    const TaskTable& Tasks() const { return table_; }
    const TaskIndex& Index() const { return index_; }
    // Takes a table read elsewhere instead of config.xml (benchmarks and tests).
    void AdoptTaskTable(TaskTable table);
    TaskTimerSet& TaskTimer() { return *timers_; }

private:
    void EnableTimer(const std::string& name);
    void RunNow(int index);
    void TableChanged();
    // Timer `index` was switched: the plan of every task of its name is made anew.
    void TimerSwitched(int index);
    // Task `index`'s next decision from the clock's now, into the queue, and into the running
    // evaluation when it falls due now behind the task being evaluated.
    void Plan(int index, const LocalMoment& now);
    void PlanAll(const LocalMoment& now);
    // Per task of this table: the index in `previous` of the same task (same name, place
    // among the tasks of that name, schedule), -1 for none.
    std::vector<int> SameTasksIn(const TaskScheduler& previous) const;
    NameTimers TimersOfName(int index) const;
    FiredDay FiredDayOf(int index) const;

    const ServiceContext& context_;
    TaskSchedulerSetup setup_;
    std::unique_ptr<TaskTimerSet> timers_;
    TaskTable table_;
    TaskIndex index_;
    // Per task: a start-time task already ran (or was due before the start) on the day of
    // the last evaluation, when its mark is of the current epoch. The first evaluation of
    // another day begins a new epoch, which clears every mark without a walk. The
    // scheduler's own state, never part of the record.
    static constexpr std::uint32_t kNotFired = 0;
    std::vector<std::uint32_t> firedEpoch_;
    std::uint32_t epoch_ = 1;
    std::int64_t lastEvaluatedDay_ = 0;
    SchedulerMail mail_;
    // Per name, at the index of its first task (TaskIndex::FirstOf): how many of its
    // tasks have a timer, and how many of those are on.
    std::vector<int> nameTimers_;
    std::vector<int> nameEnabled_;
    std::vector<char> enabled_;  // per task: its timer is on, as last switched
    DecisionQueue queue_;
    // The next run an enabled timer was found to have, kept until it passes or the timer
    // is switched, so that it does not wander with the moment it is asked for.
    mutable std::vector<std::time_t> timerRun_;
    std::optional<std::int64_t> lastEvaluated_;  // the local second of the last evaluation
    // The evaluation under way: the tasks still to look at, by index, and the one at hand.
    bool evaluating_ = false;
    std::priority_queue<int, std::vector<int>, std::greater<>> round_;
    int cursor_ = -1;
    std::uint32_t evaluation_ = 0;
    std::vector<std::uint32_t> evaluatedIn_;  // per task: the evaluation that last looked at it
};

}  // namespace plandrel
