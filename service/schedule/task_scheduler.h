#pragma once
// The one TaskScheduler of a running service: it owns the task table read at the start
// request and the task timers, and evaluates the schedule on the seconds where it can
// decide something (SecondsToNextDecision: with nothing due, only at start and stop times
// and at midnight). It acts through what it is given: the clock, the timer set and the
// handler that runs task i (the dispatcher's TaskTimer_Timer).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "common/schedule_stretches.h"
#include "common/config_model.h"
#include "service/context/service_context.h"
#include "service/schedule/config_document.h"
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
    // Creates timer i for task i (tag = name, interval from the record, disabled).
    void InitTaskTimers();
    // One evaluation of the schedule at the clock's now.
    void CheckTaskTimers();
    // Seconds of local time from the clock's now to the first second (now included) whose
    // evaluation could act; until then the service may sleep.
    int SecondsToNextDecision() const;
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

    // Where the last evaluation left things when it changed nothing itself: as long as the
    // stretch of the day and the timers stay so, another evaluation would decide exactly
    // the same again, and is skipped (a clock set back into the same stretch, say).
    struct Settled {
        ScheduleStretch stretch;
        std::uint64_t timerSwitches = 0;
    };

    const ServiceContext& context_;
    TaskSchedulerSetup setup_;
    std::unique_ptr<TaskTimerSet> timers_;
    TaskTable table_;
    TaskIndex index_;
    // Per task: a start-time task already ran (or was due before the start) today. The
    // scheduler's own state, never part of the record.
    std::vector<bool> fired_;
    SchedulerMail mail_;
    // The timer indices of each tag, in index order, so that switching by name does not
    // walk every timer.
    std::unordered_map<std::string, std::vector<int>> timersByTag_;
    std::int64_t lastEvaluatedDay_ = 0;
    ScheduleStretches stretches_;
    std::optional<Settled> settled_;
    bool evaluating_ = false;
};

}  // namespace plandrel
