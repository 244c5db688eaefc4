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
    nameTimers_.assign(count, 0);
    nameEnabled_.assign(count, 0);
}

std::vector<int> TaskScheduler::SameTasksIn(const TaskScheduler& previous) const {
    std::vector<int> same(table_.size(), -1);
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const int first = static_cast<int>(i);
        if (index_.FirstOf(first) != first) continue;
        // The tasks of one name, side by side in both tables, in index order.
        auto before = previous.index_.FirstNamed(table_[i].name);
        for (int task = first, old = before.value_or(-1); task != -1 && old != -1;
             task = index_.NextOf(task), old = previous.index_.NextOf(old))
            if (SameSchedule(table_[static_cast<std::size_t>(task)], previous.table_[static_cast<std::size_t>(old)]))
                same[static_cast<std::size_t>(task)] = old;
    }
    return same;
}

void TaskScheduler::InitTaskTimers(TaskScheduler* previous) {
    const auto now = context_.clock.Now();
    lastEvaluatedDay_ = now.day;
    const std::vector<int> same = previous && previous->timers_ ? SameTasksIn(*previous) : std::vector<int>{};
    timers_->Reserve(static_cast<int>(table_.size()));
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const int task = static_cast<int>(i);
        auto& record = table_[i];
        const int before = same.empty() ? -1 : same[i];
        // Timer i must belong to task i: once a timer cannot be made, the tasks after it
        // get none (they count as never enabled) rather than another task's timer.
        const bool inPlace = timers_->Count() == task;
        if (before >= 0 && inPlace && timers_->Take(*previous->timers_, before)) {
            if (previous->FiredDayOf(before) == now.day) firedEpoch_[i] = epoch_;
            enabled_[i] = timers_->Enabled(task) ? 1 : 0;
        } else {
            if (AlreadyDueBeforeStart(record, now)) firedEpoch_[i] = epoch_;
            if (!inPlace || !timers_->Add(record.name, TaskTimerInterval(record))) continue;
        }
        const auto name = static_cast<std::size_t>(index_.FirstOf(task));
        ++nameTimers_[name];
        if (enabled_[i]) ++nameEnabled_[name];
    }
    PlanAll(now);
}

NameTimers TaskScheduler::TimersOfName(int index) const {
    const auto name = static_cast<std::size_t>(index_.FirstOf(index));
    return {nameEnabled_[name] > 0, nameEnabled_[name] < nameTimers_[name]};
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
    const int name = index_.FirstOf(index);
    const NameTimers before = TimersOfName(index);
    if (on != (enabled != 0)) {
        enabled = on ? 1 : 0;
        nameEnabled_[static_cast<std::size_t>(name)] += on ? 1 : -1;
    }
    const NameTimers after = TimersOfName(index);
    const auto now = context_.clock.Now();
    // The others of the name decide by what their timers show together: they are planned
    // anew only when that changed.
    if (before.anyOn != after.anyOn || before.anyOff != after.anyOff)
        for (int task = name; task != -1; task = index_.NextOf(task)) Plan(task, now);
    else
        Plan(index, now);
    if (!evaluating_ && setup_.timersSwitched) setup_.timersSwitched();
}

void TaskScheduler::EnableTimer(const std::string& name) {
    for (int index = index_.FirstNamed(name).value_or(-1); index != -1; index = index_.NextOf(index))
        if (index < timers_->Count() && !timers_->Enabled(index)) timers_->SetEnabled(index, true);
}

void TaskScheduler::DisableTimer(const std::string& sTaskName) {
    for (int index = index_.FirstNamed(sTaskName).value_or(-1); index != -1; index = index_.NextOf(index))
        if (index < timers_->Count() && timers_->Enabled(index)) timers_->SetEnabled(index, false);
}

}  // namespace plandrel
