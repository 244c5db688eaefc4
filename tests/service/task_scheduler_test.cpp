#include <gtest/gtest.h>

#include <chrono>

#include "service/lonticker_timer_set.h"
#include "service/task_scheduler.h"
#include "tests/service/fake_clock.h"
#include "tests/service/task_fixture.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

using namespace testing;
using std::chrono::seconds;

// A scheduler over a given table, with real Lonticker timers on a manual tick hub, so
// the test moves both the wall clock (schedule) and the tick clock (timers).
class SchedulerTest : public ::testing::Test {
protected:
    void Start(TaskTable tasks, LocalMoment now) {
        clock_.now = now;
        TaskSchedulerSetup setup;
        setup.clock = &clock_;
        setup.runTask = [this](int index) { runs_.push_back("check " + std::to_string(index)); };
        auto timers = std::make_unique<LontickerTimerSet>(
            [this](int index) { runs_.push_back("timer " + std::to_string(index)); },
            [this](QObject* parent) { return new Lonticker(hub_, parent); });
        timers_ = timers.get();
        scheduler_ = std::make_unique<TaskScheduler>(std::move(setup), std::move(timers));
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
    LontickerTimerSet* timers_ = nullptr;
    std::unique_ptr<TaskScheduler> scheduler_;
    std::vector<std::string> runs_;
};

using Runs = std::vector<std::string>;

TEST_F(SchedulerTest, TimersCarryTheTaskNameAndItsIntervalUnsetBecomesFiveSeconds) {
    auto unset = Task(1, "", "", "0000000", "Unset");
    unset.IntervalHour = unset.IntervalMin = unset.IntervalSec = -1;
    auto ninetyMinutes = Task(1, "", "", "0000000", "Long");
    ninetyMinutes.IntervalHour = 1;
    ninetyMinutes.IntervalMin = 30;
    ninetyMinutes.IntervalSec = -1;
    Start({unset, ninetyMinutes}, At(Mon, "12:00:00"));

    ASSERT_EQ(timers_->Count(), 2);
    EXPECT_EQ(timers_->Tag(0), "Unset");
    EXPECT_EQ(timers_->timer(0)->Tag(), "Unset");
    EXPECT_EQ(timers_->timer(0)->TotalSeconds(), 5);
    EXPECT_EQ(timers_->timer(1)->TotalSeconds(), 5400);
    EXPECT_EQ(timers_->timer(0)->IntervalDays(), 0);

    hub_->Advance(seconds(4));
    EXPECT_EQ(TakeRuns(), Runs{});
    hub_->Advance(seconds(1));
    EXPECT_EQ(TakeRuns(), Runs{"timer 0"});
    hub_->Advance(seconds(10));
    EXPECT_EQ(TakeRuns(), (Runs{"timer 0", "timer 0"}));
}

TEST_F(SchedulerTest, EnablingByNameSwitchesEveryTimerOfThatName) {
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

TEST_F(SchedulerTest, StartTimeTaskPassedAtStartWaitsForTheNextDay) {
    Start({Task(2, "08:00:00")}, At(Mon, "10:00:00"));
    CheckAt(At(Mon, "23:59:59"));
    EXPECT_EQ(TakeRuns(), Runs{});
    CheckAt(At(Tue, "07:59:59"));
    CheckAt(At(Tue, "08:00:00"));
    CheckAt(At(Tue, "08:00:01"));
    EXPECT_EQ(TakeRuns(), Runs{"check 0"});
    EXPECT_FALSE(timers_->Enabled(0)) << "a run from the evaluation leaves the timer off";
}

TEST_F(SchedulerTest, StartTimeTaskRunsOnceADayEvenWhenNoEvaluationFallsOnMidnight) {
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

TEST_F(SchedulerTest, MidnightStartRunsAtTheFirstEvaluationOfEachDay) {
    Start({Task(2, "00:00:00")}, At(Mon, "00:00:00"));
    EXPECT_EQ(TakeRuns(), Runs{"check 0"}) << "started exactly at the start time: runs at once";
    CheckAt(At(Mon, "00:00:01"));
    CheckAt(At(Tue, "00:00:00"));
    CheckAt(At(Tue, "00:00:01"));
    CheckAt(At(Wed, "00:00:02"));
    EXPECT_EQ(TakeRuns(), (Runs{"check 0", "check 0"}));
}

TEST_F(SchedulerTest, Flag9FollowsTheWeekAndResumesTheCountAfterTheWeekend) {
    auto workdays = Task(9, "", "", "1111100");
    workdays.IntervalMin = 10;
    Start({workdays}, At(Fri, "23:50:00"));
    EXPECT_TRUE(timers_->Enabled(0));
    hub_->Advance(seconds(300));
    CheckAt(At(Sat, "00:00:00"));
    EXPECT_FALSE(timers_->Enabled(0));
    hub_->Advance(seconds(3600));
    EXPECT_EQ(TakeRuns(), Runs{});
    CheckAt(At(Mon, "00:00:00"));
    EXPECT_TRUE(timers_->Enabled(0));
    hub_->Advance(seconds(299));
    EXPECT_EQ(TakeRuns(), Runs{});
    hub_->Advance(seconds(1));
    EXPECT_EQ(TakeRuns(), Runs{"timer 0"}) << "the remainder of the interval, not a full one";
}

TEST_F(SchedulerTest, InvalidTimesDoNotStopTheOtherTasks) {
    auto broken = Task(7, "25:00:00", "-5:00:00");
    Start({broken, Task(2, "12:00:00", "", "0000000", "Later")}, At(Mon, "11:00:00"));
    CheckAt(At(Mon, "12:00:00"));
    EXPECT_EQ(TakeRuns(), Runs{"check 1"});
    EXPECT_FALSE(timers_->Enabled(0));
}

}  // namespace
}  // namespace plandrel
