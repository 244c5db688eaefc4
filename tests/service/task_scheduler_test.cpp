#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <tuple>

#include "common/schedule.h"
#include "service/schedule/countdown_timer_set.h"
#include "service/schedule/lonticker_timer_set.h"
#include "service/schedule/second_timer.h"
#include "service/schedule/task_scheduler.h"
#include "tests/service/fake_clock.h"
#include "tests/service/fake_wall_alarm.h"
#include "tests/service/task_fixture.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

using namespace testing;
using std::chrono::seconds;

// The task timers a scheduler runs on: Lonticker timers, or the plain records the service uses.
enum class TimerKind { Lonticker, Countdown };

std::string KindName(TimerKind kind) { return kind == TimerKind::Lonticker ? "Lonticker" : "Countdown"; }

// A scheduler over a given table, with real task timers on a manual tick hub, so the test
// moves both the wall clock (schedule) and the tick clock (timers).
class SchedulerFixture : public ::testing::Test {
protected:
    void Start(TaskTable tasks, LocalMoment now) {
        clock_.now = now;
        TaskSchedulerSetup setup;
        setup.runTask = [this](int index) { runs_.push_back("check " + std::to_string(index)); };
        setup.timersSwitched = [this] {
            if (timersSwitched_) timersSwitched_();
        };
        auto onTimer = [this](int index) { runs_.push_back("timer " + std::to_string(index)); };
        std::unique_ptr<TaskTimerSet> timers;
        if (kind_ == TimerKind::Lonticker) {
            auto lontickers = std::make_unique<LontickerTimerSet>(
                onTimer, [this](QObject* parent) { return new Lonticker(hub_, parent); });
            lontickers_ = lontickers.get();
            timers = std::move(lontickers);
        } else {
            timers = std::make_unique<CountdownTimerSet>(onTimer, hub_);
        }
        timers_ = timers.get();
        scheduler_ = std::make_unique<TaskScheduler>(context_, std::move(setup), std::move(timers));
        scheduler_->AdoptTaskTable(std::move(tasks));
        scheduler_->InitTaskTimers();
        scheduler_->CheckTaskTimers();
    }
    void CheckAt(LocalMoment now) {
        clock_.now = now;
        scheduler_->CheckTaskTimers();
    }
    std::vector<std::string> TakeRuns() { return std::exchange(runs_, {}); }

    std::shared_ptr<TickHub> hub_ = TickHub::CreateManual();
    FakeClock clock_;
    const ServiceContext context_{clock_, {}};
    TimerKind kind_ = TimerKind::Lonticker;
    TaskTimerSet* timers_ = nullptr;
    LontickerTimerSet* lontickers_ = nullptr;  // the same set, when made of Lonticker timers
    std::unique_ptr<TaskScheduler> scheduler_;
    std::vector<std::string> runs_;
    std::function<void()> timersSwitched_;
};

using Runs = std::vector<std::string>;

class SchedulerTest : public SchedulerFixture, public ::testing::WithParamInterface<TimerKind> {
protected:
    SchedulerTest() { kind_ = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BothTimerSets, SchedulerTest,
                         ::testing::Values(TimerKind::Lonticker, TimerKind::Countdown),
                         [](const auto& info) { return KindName(info.param); });

class LontickerSchedulerTest : public SchedulerFixture {};

TaskTable UnsetAndNinetyMinutes() {
    auto unset = Task(1, "", "", "0000000", "Unset");
    unset.interval.hour = unset.interval.min = unset.interval.sec = -1;
    auto ninetyMinutes = Task(1, "", "", "0000000", "Long");
    ninetyMinutes.interval.hour = 1;
    ninetyMinutes.interval.min = 30;
    ninetyMinutes.interval.sec = -1;
    return {unset, ninetyMinutes};
}

TEST_F(LontickerSchedulerTest, TheLontickerTimersCarryTheNameAndTheIntervalParts) {
    Start(UnsetAndNinetyMinutes(), At(Mon, "12:00:00"));
    EXPECT_EQ(lontickers_->timer(0)->Tag(), "Unset");
    EXPECT_EQ(lontickers_->timer(0)->TotalSeconds(), 5);
    EXPECT_EQ(lontickers_->timer(1)->TotalSeconds(), 5400);
    EXPECT_EQ(lontickers_->timer(0)->IntervalDays(), 0);
}

TEST_P(SchedulerTest, TimersCarryTheTaskNameAndItsIntervalUnsetBecomesFiveSeconds) {
    Start(UnsetAndNinetyMinutes(), At(Mon, "12:00:00"));

    ASSERT_EQ(timers_->Count(), 2);
    EXPECT_EQ(timers_->Tag(0), "Unset");
    EXPECT_EQ(timers_->Tag(1), "Long");
    EXPECT_EQ(timers_->SecondsLeft(0), 5);
    EXPECT_EQ(timers_->SecondsLeft(1), 5400);

    hub_->RunFor(seconds(4));
    EXPECT_EQ(TakeRuns(), Runs{});
    hub_->RunFor(seconds(1));
    EXPECT_EQ(TakeRuns(), Runs{"timer 0"});
    hub_->RunFor(seconds(10));
    EXPECT_EQ(TakeRuns(), (Runs{"timer 0", "timer 0"}));
}

TEST_P(SchedulerTest, EnablingByNameSwitchesEveryTimerOfThatName) {
    Start({Task(1, "", "", "0000000", "Twin"), Task(10, "23:00:00", "", "0000000", "Twin"), Task(12, "", "", "1111111", "Other")},
          At(Mon, "12:00:00"));
    EXPECT_TRUE(timers_->Enabled(0));
    EXPECT_TRUE(timers_->Enabled(1)) << "the flag 10 twin is enabled through the shared name";
    EXPECT_FALSE(timers_->Enabled(2)) << "flag 12 is never enabled";
    scheduler_->DisableTimer("Twin");
    EXPECT_FALSE(timers_->Enabled(0));
    EXPECT_FALSE(timers_->Enabled(1));
    scheduler_->DisableTimer("twin");  // names compare exactly: nothing else happens
}

TEST_P(SchedulerTest, StartTimeTaskPassedAtStartWaitsForTheNextDay) {
    Start({Task(2, "08:00:00")}, At(Mon, "10:00:00"));
    CheckAt(At(Mon, "23:59:59"));
    EXPECT_EQ(TakeRuns(), Runs{});
    CheckAt(At(Tue, "07:59:59"));
    CheckAt(At(Tue, "08:00:00"));
    CheckAt(At(Tue, "08:00:01"));
    EXPECT_EQ(TakeRuns(), Runs{"check 0"});
    EXPECT_FALSE(timers_->Enabled(0)) << "a run from the evaluation leaves the timer off";
}

TEST_P(SchedulerTest, StartTimeTaskRunsOnceADayEvenWhenNoEvaluationFallsOnMidnight) {
    Start({Task(2, "10:00:00")}, At(Mon, "09:00:00"));
    CheckAt(At(Mon, "10:00:01"));
    CheckAt(At(Mon, "11:00:00"));
    EXPECT_EQ(TakeRuns(), Runs{"check 0"});
    // The second 00:00:00 is skipped (a busy tick, a suspended machine): still a new day.
    CheckAt(At(Tue, "00:00:03"));
    CheckAt(At(Tue, "10:00:00"));
    CheckAt(At(Wed, "09:59:59"));
    CheckAt(At(Thu, "10:30:00"));
    EXPECT_EQ(TakeRuns(), (Runs{"check 0", "check 0"}));
}

TEST_P(SchedulerTest, MidnightStartRunsAtTheFirstEvaluationOfEachDay) {
    Start({Task(2, "00:00:00")}, At(Mon, "00:00:00"));
    EXPECT_EQ(TakeRuns(), Runs{"check 0"}) << "started exactly at the start time: runs at once";
    CheckAt(At(Mon, "00:00:01"));
    CheckAt(At(Tue, "00:00:00"));
    CheckAt(At(Tue, "00:00:01"));
    CheckAt(At(Wed, "00:00:02"));
    EXPECT_EQ(TakeRuns(), (Runs{"check 0", "check 0"}));
}

TEST_P(SchedulerTest, Flag9FollowsTheWeekAndResumesTheCountAfterTheWeekend) {
    auto workdays = Task(9, "", "", "1111100");
    workdays.interval.min = 10;
    Start({workdays}, At(Fri, "23:50:00"));
    EXPECT_TRUE(timers_->Enabled(0));
    hub_->RunFor(seconds(300));
    CheckAt(At(Fri, "23:55:00"));  // nothing to do: a task without times knows only days
    CheckAt(At(Sat, "00:00:00"));
    EXPECT_FALSE(timers_->Enabled(0));
    hub_->RunFor(seconds(3600));
    EXPECT_EQ(TakeRuns(), Runs{});
    CheckAt(At(Mon, "00:00:00"));
    EXPECT_TRUE(timers_->Enabled(0));
    hub_->RunFor(seconds(299));
    EXPECT_EQ(TakeRuns(), Runs{});
    hub_->RunFor(seconds(1));
    EXPECT_EQ(TakeRuns(), Runs{"timer 0"}) << "the remainder of the interval, not a full one";
}

TEST_P(SchedulerTest, InvalidTimesDoNotStopTheOtherTasks) {
    auto broken = Task(7, "25:00:00", "-5:00:00");
    Start({broken, Task(2, "12:00:00", "", "0000000", "Later")}, At(Mon, "11:00:00"));
    CheckAt(At(Mon, "12:00:00"));
    EXPECT_EQ(TakeRuns(), Runs{"check 1"});
    EXPECT_FALSE(timers_->Enabled(0));
}

// What the scheduler must do every second, spelled out without any shortcut: every task
// evaluated, switches by name, fired marks cleared at the first evaluation of a day. Its timers
// count the seconds they are on and fire at every full interval, as a Lonticker does.
class EveryTaskEverySecond {
public:
    EveryTaskEverySecond(TaskTable table, const LocalMoment& start)
        : table_(std::move(table)), enabled_(table_.size()), secondsOn_(table_.size()) {
        lastDay_ = start.day;
        for (const auto& record : table_) fired_.push_back(AlreadyDueBeforeStart(record, start));
    }
    Runs Evaluate(const LocalMoment& now) {
        if (now.day != lastDay_) {
            fired_.assign(table_.size(), false);
            lastDay_ = now.day;
        }
        Runs runs;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            switch (DecideScheduleAction(table_[i], now, enabled_[i], fired_[i])) {
            case ScheduleAction::EnableTimer: SwitchByName(table_[i].name, true); break;
            case ScheduleAction::DisableTimer: SwitchByName(table_[i].name, false); break;
            case ScheduleAction::RunNow:
                fired_[i] = true;
                runs.push_back("check " + std::to_string(i));
                enabled_[i] = false;
                break;
            case ScheduleAction::None: break;
            }
        }
        return runs;
    }
    Runs Tick() {
        Runs runs;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (!enabled_[i]) continue;
            if (++secondsOn_[i] < TaskTimerInterval(table_[i]).minutes * 60) continue;
            secondsOn_[i] = 0;
            runs.push_back("timer " + std::to_string(i));
        }
        return runs;
    }
    void Switch(std::size_t index, bool on) { enabled_[index] = on; }
    const std::vector<bool>& enabled() const { return enabled_; }

private:
    void SwitchByName(const std::string& name, bool on) {
        for (std::size_t j = 0; j < table_.size(); ++j)
            if (table_[j].name == name) enabled_[j] = on;
    }
    TaskTable table_;
    std::vector<bool> enabled_;
    std::vector<bool> fired_;
    std::vector<int> secondsOn_;
    std::int64_t lastDay_ = 0;
};

std::string RandomTime(std::mt19937& random) {
    static const char* const kTimes[] = {"00:00:00", "00:00:05", "06:00:00", "11:59:59", "12:00:00", "12:00:30",
                                         "18:30:00", "22:00:00", "23:59:59", "25:00:00", ""};
    return kTimes[random() % std::size(kTimes)];
}

// How the comparison drives the scheduler: an evaluation every second (skipped inside
// when settled), or the service's way, sleeping on a wall alarm between the seconds its
// plan names and woken at once when the clock is set.
enum class Driving { EverySecond, Sleeping };

class ComparisonTest : public SchedulerFixture,
                       public ::testing::WithParamInterface<std::tuple<Driving, TimerKind>> {
protected:
    ComparisonTest() { kind_ = std::get<1>(GetParam()); }
    Driving driving() const { return std::get<0>(GetParam()); }
};

// The scheduler skips evaluations that could not decide anything new. Over two days,
// with every flag, windows across midnight, invalid times, tasks sharing a name (and two
// of them fighting over one timer all Saturday and Monday), the clock set back and
// forward and timers switched behind the scheduler's back, it must act exactly as a full
// evaluation every second.
TEST_P(ComparisonTest, SkippedEvaluationsChangeNothingAgainstEvaluatingEverySecond) {
    std::mt19937 random(20261216);
    static const int kFlags[] = {1, 2, 3, 7, 9, 10, 11, 15, 12, 0};
    TaskTable table;
    for (int i = 0; i < 40; ++i) {
        std::string days(7, '0');
        for (char& day : days) day = random() % 2 ? '1' : '0';
        table.push_back(Task(kFlags[random() % std::size(kFlags)], RandomTime(random), RandomTime(random), days,
                             "task " + std::to_string(i)));
    }
    // Two names shared peacefully: each task switches the other's timer along.
    table.push_back(Task(3, "12:00:00", "", "0000000", "Pair"));
    table.push_back(Task(7, "22:00:00", "06:00:00", "0000000", "Pair"));
    // Always on against on Sundays only: on the other days the twins switch their timers
    // in every evaluation, and nothing settles.
    table.push_back(Task(1, "", "", "0000000", "Twin"));
    table.push_back(Task(9, "", "", "0000001", "Twin"));

    const LocalMoment start = At(Sat, "23:00:00");
    EveryTaskEverySecond reference(table, start);
    Start(table, start);
    EXPECT_EQ(TakeRuns(), reference.Evaluate(start));

    auto wall = WallTimeOf(start);
    FakeWallAlarm* alarm = nullptr;
    std::unique_ptr<SecondTimer> sleeper;
    std::int64_t evaluations = 0;
    if (driving() == Driving::Sleeping) {
        auto owned = std::make_unique<FakeWallAlarm>();
        alarm = owned.get();
        sleeper = std::make_unique<SecondTimer>(
            [&] {
                ++evaluations;
                scheduler_->CheckTaskTimers();
            },
            [&] { return wall; }, std::move(owned));
        sleeper->setPlan([&] { return clock_.WallSecondsFor(scheduler_->SecondsToNextDecision()); });
        timersSwitched_ = [&] { sleeper->replan(); };
        clock_.OnClockSet([&] { sleeper->clockWasSet(); });
        sleeper->start();
    }

    // Wall clock and tick clock both advance a second a step; only the wall clock is set.
    std::int64_t second = kMonday * 86400 + 5 * 86400 + 23 * 3600;
    const std::int64_t end = second + 2 * 86400;
    std::int64_t tick = 1;
    for (; second < end; ++tick) {
        hub_->RunFor(seconds(1));
        Runs fired = TakeRuns();
        Runs due = reference.Tick();
        std::sort(fired.begin(), fired.end());
        std::sort(due.begin(), due.end());
        ASSERT_EQ(fired, due) << "tick " << tick;

        // Behind the scheduler's back, in the second just evaluated.
        if (tick % 997 == 0) {
            const auto index = static_cast<std::size_t>(random() % table.size());
            const int timer = static_cast<int>(index);
            const bool on = !timers_->Enabled(timer);
            if (lontickers_)
                lontickers_->timer(timer)->SetEnabled(on);  // past the set, too
            else
                timers_->SetEnabled(timer, on);
            reference.Switch(index, on);
        }
        second += 1;
        bool set = false;
        if (tick % 5003 == 0) second -= 1800, set = true;         // the clock set back half an hour
        if (tick % 7919 == 0) second += 2400 + 17, set = true;    // and forward forty minutes
        const LocalMoment now = MakeMoment(second / 86400, static_cast<int>(second % 86400 / 3600),
                                           static_cast<int>(second % 3600 / 60), static_cast<int>(second % 60));
        clock_.now = now;
        wall = WallTimeOf(now);
        if (!sleeper)
            scheduler_->CheckTaskTimers();
        else if (set)
            clock_.ClockWasSet();
        else
            alarm->FireIfDue(wall);
        ASSERT_EQ(TakeRuns(), reference.Evaluate(now)) << "tick " << tick;
        std::vector<bool> enabled(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) enabled[i] = timers_->Enabled(static_cast<int>(i));
        ASSERT_EQ(enabled, reference.enabled()) << "tick " << tick;
    }
    if (sleeper) {
        EXPECT_LT(evaluations, tick * 3 / 4) << "the Sunday has seconds it could sleep through";
    }
}

INSTANTIATE_TEST_SUITE_P(Schedule, ComparisonTest,
                         ::testing::Combine(::testing::Values(Driving::EverySecond, Driving::Sleeping),
                                            ::testing::Values(TimerKind::Lonticker, TimerKind::Countdown)),
                         [](const auto& info) {
                             const Driving driving = std::get<0>(info.param);
                             return (driving == Driving::EverySecond ? std::string("EverySecond")
                                                                     : std::string("Sleeping")) +
                                    KindName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace plandrel
