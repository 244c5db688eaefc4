#include "service/schedule/task_scheduler.h"

#include "common/next_decision.h"
#include "common/schedule.h"
#include "service/schedule/task_list_reader.h"
#include "service/dispatch/task_lookup.h"

namespace plandrel {

TaskScheduler::TaskScheduler(const ServiceContext& context, TaskSchedulerSetup setup,
                             std::unique_ptr<TaskTimerSet> timers)
    : context_(context),
      setup_(std::move(setup)),
      timers_(std::move(timers)),
      mail_(context, SchedulerMailSetup{setup_.programDirectory, setup_.appTitle, setup_.exeName, setup_.ListLoadErr}) {
    if (!timers_) return;  // some users of the mail half make no timers at all
    timers_->OnSwitch([this] {
        if (!evaluating_ && setup_.timersSwitched) setup_.timersSwitched();
    });
}

std::string TaskScheduler::Get_TaskPath(const std::string& sAppAlias) const {
    return plandrel::Get_TaskPath(index_.Last(sAppAlias));
}
std::int16_t TaskScheduler::Get_TaskType(const std::string& sAppAlias) const {
    return plandrel::Get_TaskType(index_.Last(sAppAlias));
}

bool TaskScheduler::LoadTaskList(const ConfigDocument& config) {
    const auto read = ReadTaskList(config, table_);
    TableChanged();
    if (read.status == TaskListStatus::Loaded) return true;
    if (setup_.ListLoadErr)
        setup_.ListLoadErr(TaskListFailureMessage(read, config.file, setup_.appTitle, setup_.exeName));
    return false;
}

void TaskScheduler::AdoptTaskTable(TaskTable table) {
    table_ = std::move(table);
    TableChanged();
}

void TaskScheduler::TableChanged() {
    index_ = TaskIndex(table_);
    stretches_ = ScheduleStretches(table_);
    fired_.assign(table_.size(), false);
    settled_.reset();
}

void TaskScheduler::InitTaskTimers() {
    settled_.reset();
    const auto now = context_.clock.Now();
    lastEvaluatedDay_ = now.day;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        auto& record = table_[i];
        if (AlreadyDueBeforeStart(record, now)) fired_[i] = true;
        const int index = timers_->Count();
        // Timer i must belong to task i: once a timer cannot be made, the tasks after it
        // get none (they count as never enabled) rather than another task's timer.
        if (index != static_cast<int>(i) || !timers_->Add(record.name, TaskTimerInterval(record))) continue;
        timersByTag_[record.name].push_back(index);
    }
}

void TaskScheduler::CheckTaskTimers() {
    const auto now = context_.clock.Now();
    const auto stretch = stretches_.StretchOf(now);
    if (settled_ && settled_->stretch == stretch && settled_->timerSwitches == timers_->Switches()) return;

    // The first evaluation of a new day clears the fired marks, whichever second it falls on.
    if (now.day != lastEvaluatedDay_) {
        fired_.assign(table_.size(), false);
        lastEvaluatedDay_ = now.day;
    }
    const int timerCount = timers_->Count();
    const auto switchesBefore = timers_->Switches();
    bool ranAny = false;
    evaluating_ = true;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool enabled = index < timerCount && timers_->Enabled(index);
        switch (DecideScheduleAction(table_[i], now, enabled, fired_[i])) {
        case ScheduleAction::EnableTimer: EnableTimer(table_[i].name); break;
        case ScheduleAction::DisableTimer: DisableTimer(table_[i].name); break;
        case ScheduleAction::RunNow:
            RunNow(index);
            ranAny = true;
            break;
        case ScheduleAction::None: break;
        }
    }
    evaluating_ = false;
    // A run marks its task fired and a switch changes what the next evaluation sees: only
    // an evaluation without either leaves things settled.
    if (ranAny || timers_->Switches() != switchesBefore)
        settled_.reset();
    else
        settled_ = Settled{stretch, switchesBefore};
}

int TaskScheduler::SecondsToNextDecision() const {
    const auto now = context_.clock.Now();
    // The fired marks of the day before are still to be cleared.
    if (now.day != lastEvaluatedDay_) return 0;
    std::vector<bool> enabled(static_cast<std::size_t>(timers_->Count()));
    for (std::size_t i = 0; i < enabled.size(); ++i) enabled[i] = timers_->Enabled(static_cast<int>(i));
    return plandrel::SecondsToNextDecision(table_, enabled, fired_, stretches_, now);
}

void TaskScheduler::RunNow(int index) {
    fired_[static_cast<std::size_t>(index)] = true;
    if (setup_.runTask) setup_.runTask(index);
    if (index < timers_->Count()) timers_->SetEnabled(index, false);
}

void TaskScheduler::EnableTimer(const std::string& name) {
    const auto found = timersByTag_.find(name);
    if (found == timersByTag_.end()) return;
    for (int index : found->second)
        if (!timers_->Enabled(index)) timers_->SetEnabled(index, true);
}

void TaskScheduler::DisableTimer(const std::string& sTaskName) {
    const auto found = timersByTag_.find(sTaskName);
    if (found == timersByTag_.end()) return;
    for (int index : found->second)
        if (timers_->Enabled(index)) timers_->SetEnabled(index, false);
}

}  // namespace plandrel
