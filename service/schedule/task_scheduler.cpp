#include "service/schedule/task_scheduler.h"

#include <algorithm>

#include "common/control_protocol.h"
#include "common/schedule.h"
#include "service/schedule/task_list_reader.h"
#include "service/dispatch/task_lookup.h"

namespace plandrel {

namespace {

bool SameSchedule(const ConfigTask& a, const ConfigTask& b) {
    return a.flag == b.flag && a.interval == b.interval && a.start == b.start && a.stop == b.stop && a.days == b.days;
}

}  // namespace

TaskScheduler::TaskScheduler(const ServiceContext& context, TaskSchedulerSetup setup,
                             std::unique_ptr<TaskTimerSet> timers)
    : context_(context),
      setup_(std::move(setup)),
      timers_(std::move(timers)),
      mail_(context, SchedulerMailSetup{setup_.programDirectory, setup_.appTitle, setup_.exeName, setup_.ListLoadErr}) {
    if (!timers_) return;  // some users of the mail half make no timers at all
    timers_->OnSwitch([this](int index) { TimerSwitched(index); });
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
    const std::size_t count = table_.size();
    index_ = TaskIndex(table_);
    firedEpoch_.assign(count, kNotFired);
    enabled_.assign(count, 0);
    timerRun_.assign(count, 0);
    evaluatedIn_.assign(count, 0);
    queue_.Resize(count);
    lastEvaluated_.reset();
    GroupByName();
}

void TaskScheduler::GroupByName() {
    groups_.clear();
    groupByName_.clear();
    groupByName_.reserve(table_.size());
    groupOf_.assign(table_.size(), 0);
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const auto [it, inserted] = groupByName_.try_emplace(table_[i].name, static_cast<int>(groups_.size()));
        if (inserted) groups_.emplace_back();
        groups_[static_cast<std::size_t>(it->second)].tasks.push_back(static_cast<int>(i));
        groupOf_[i] = it->second;
    }
}

std::optional<int> TaskScheduler::SameTaskIn(const TaskScheduler& previous, int index) const {
    const ConfigTask& record = table_[static_cast<std::size_t>(index)];
    const auto found = previous.groupByName_.find(record.name);
    if (found == previous.groupByName_.end()) return std::nullopt;
    const auto& mine = groups_[static_cast<std::size_t>(groupOf_[static_cast<std::size_t>(index)])].tasks;
    const auto place = static_cast<std::size_t>(std::lower_bound(mine.begin(), mine.end(), index) - mine.begin());
    const auto& theirs = previous.groups_[static_cast<std::size_t>(found->second)].tasks;
    if (place >= theirs.size()) return std::nullopt;
    const int before = theirs[place];
    if (!SameSchedule(record, previous.table_[static_cast<std::size_t>(before)])) return std::nullopt;
    return before;
}

void TaskScheduler::InitTaskTimers(TaskScheduler* previous) {
    const auto now = context_.clock.Now();
    lastEvaluatedDay_ = now.day;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const int task = static_cast<int>(i);
        auto& record = table_[i];
        const auto same = previous && previous->timers_ ? SameTaskIn(*previous, task) : std::nullopt;
        // Timer i must belong to task i: once a timer cannot be made, the tasks after it
        // get none (they count as never enabled) rather than another task's timer.
        const bool inPlace = timers_->Count() == task;
        if (same && inPlace && timers_->Take(*previous->timers_, *same)) {
            if (previous->FiredDayOf(*same) == now.day) firedEpoch_[i] = epoch_;
            enabled_[i] = timers_->Enabled(task) ? 1 : 0;
        } else {
            if (AlreadyDueBeforeStart(record, now)) firedEpoch_[i] = epoch_;
            if (!inPlace || !timers_->Add(record.name, TaskTimerInterval(record))) continue;
        }
        NameGroup& group = groups_[static_cast<std::size_t>(groupOf_[i])];
        ++group.timers;
        if (enabled_[i]) ++group.enabled;
    }
    PlanAll(now);
}

NameTimers TaskScheduler::TimersOfName(int index) const {
    const NameGroup& group = groups_[static_cast<std::size_t>(groupOf_[static_cast<std::size_t>(index)])];
    return {group.enabled > 0, group.enabled < group.timers};
}

FiredDay TaskScheduler::FiredDayOf(int index) const {
    if (firedEpoch_[static_cast<std::size_t>(index)] != epoch_) return std::nullopt;
    return lastEvaluatedDay_;
}

void TaskScheduler::Plan(int index, const LocalMoment& now) {
    const auto next = NextDecision(table_[static_cast<std::size_t>(index)], now,
                                   enabled_[static_cast<std::size_t>(index)] != 0, TimersOfName(index), FiredDayOf(index));
    const std::optional<std::int64_t> second = next ? std::optional<std::int64_t>(LocalSecond(*next)) : std::nullopt;
    queue_.Set(index, second);
    // Due now behind the task at hand: this evaluation still gets to it, as a walk in index
    // order would. Due now before it: the next evaluation does.
    if (evaluating_ && second && *second <= LocalSecond(now) && index > cursor_ &&
        evaluatedIn_[static_cast<std::size_t>(index)] != evaluation_)
        round_.push(index);
}

void TaskScheduler::PlanAll(const LocalMoment& now) {
    for (std::size_t i = 0; i < table_.size(); ++i) Plan(static_cast<int>(i), now);
}

void TaskScheduler::CheckTaskTimers() {
    const auto now = context_.clock.Now();
    const std::int64_t second = LocalSecond(now);
    // The first evaluation of a new day clears the fired marks, whichever second it falls on.
    if (now.day != lastEvaluatedDay_) {
        ++epoch_;
        lastEvaluatedDay_ = now.day;
    }
    // A clock turned back: what was planned from the later time may be due sooner.
    if (lastEvaluated_ && second < *lastEvaluated_) PlanAll(now);
    lastEvaluated_ = second;
    ++evaluation_;
    for (const int index : queue_.TakeDue(second)) round_.push(index);
    evaluating_ = true;
    while (!round_.empty()) {
        const int index = round_.top();
        round_.pop();
        auto& seen = evaluatedIn_[static_cast<std::size_t>(index)];
        if (seen == evaluation_) continue;
        seen = evaluation_;
        cursor_ = index;
        const ConfigTask& record = table_[static_cast<std::size_t>(index)];
        const bool enabled = enabled_[static_cast<std::size_t>(index)] != 0;
        const bool fired = firedEpoch_[static_cast<std::size_t>(index)] == epoch_;
        switch (DecideScheduleAction(record, now, enabled, fired)) {
        case ScheduleAction::EnableTimer: EnableTimer(record.name); break;
        case ScheduleAction::DisableTimer: DisableTimer(record.name); break;
        case ScheduleAction::RunNow:
            firedEpoch_[static_cast<std::size_t>(index)] = epoch_;
            RunNow(index);
            break;
        case ScheduleAction::None: break;
        }
        Plan(index, now);
    }
    cursor_ = -1;
    evaluating_ = false;
}

int TaskScheduler::SecondsToNextDecision() {
    const auto now = context_.clock.Now();
    const std::int64_t second = LocalSecond(now);
    const std::int64_t midnight = LocalSecond(MakeMoment(now.day + 1, 0, 0, 0));
    const std::int64_t until = std::min(queue_.Earliest().value_or(midnight), midnight);
    return static_cast<int>(std::max<std::int64_t>(0, until - second));
}

std::optional<std::time_t> TaskScheduler::NextRun(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= table_.size()) return std::nullopt;
    const ConfigTask& record = table_[static_cast<std::size_t>(index)];
    const LocalMoment now = context_.clock.Now();
    if (const auto start = NextStartTime(record, now, FiredDayOf(index))) return TimeOfMoment(*start);
    if (!record.hasInterval() || !timers_ || index >= timers_->Count()) return std::nullopt;
    const auto left = timers_->SecondsLeft(index);
    if (!left) return std::nullopt;
    if (enabled_[static_cast<std::size_t>(index)]) {
        const std::time_t nowTime = context_.clock.WallTime();
        std::time_t& kept = timerRun_[static_cast<std::size_t>(index)];
        if (kept == 0 || kept < nowTime) kept = nowTime + static_cast<std::time_t>(*left);
        return kept;
    }
    // Off: it counts on from where it stopped once the schedule switches it on again.
    const auto enabling = NextEnabling(record, now);
    if (!enabling) return std::nullopt;
    return TimeOfMoment(*enabling) + static_cast<std::time_t>(*left);
}

void TaskScheduler::RunNow(int index) {
    if (setup_.runTask) setup_.runTask(index);
    if (index < timers_->Count()) timers_->SetEnabled(index, false);
}

void TaskScheduler::TimerSwitched(int index) {
    auto& enabled = enabled_[static_cast<std::size_t>(index)];
    const bool on = timers_->Enabled(index);
    timerRun_[static_cast<std::size_t>(index)] = 0;
    NameGroup& group = groups_[static_cast<std::size_t>(groupOf_[static_cast<std::size_t>(index)])];
    const NameTimers before = TimersOfName(index);
    if (on != (enabled != 0)) {
        enabled = on ? 1 : 0;
        group.enabled += on ? 1 : -1;
    }
    const NameTimers after = TimersOfName(index);
    const auto now = context_.clock.Now();
    // The others of the name decide by what their timers show together: they are planned
    // anew only when that changed.
    if (before.anyOn != after.anyOn || before.anyOff != after.anyOff)
        for (const int task : group.tasks) Plan(task, now);
    else
        Plan(index, now);
    if (!evaluating_ && setup_.timersSwitched) setup_.timersSwitched();
}

void TaskScheduler::EnableTimer(const std::string& name) {
    const auto found = groupByName_.find(name);
    if (found == groupByName_.end()) return;
    for (const int index : groups_[static_cast<std::size_t>(found->second)].tasks)
        if (index < timers_->Count() && !timers_->Enabled(index)) timers_->SetEnabled(index, true);
}

void TaskScheduler::DisableTimer(const std::string& sTaskName) {
    const auto found = groupByName_.find(sTaskName);
    if (found == groupByName_.end()) return;
    for (const int index : groups_[static_cast<std::size_t>(found->second)].tasks)
        if (index < timers_->Count() && timers_->Enabled(index)) timers_->SetEnabled(index, false);
}

}  // namespace plandrel
