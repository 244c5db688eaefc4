// What the scheduler relies on in a task timer set, for both sets the service can run on:
// Lonticker timers and the plain records. Both run on a manual tick hub.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "service/schedule/countdown_timer_set.h"
#include "service/schedule/lonticker_timer_set.h"
#include "timer/lonticker.h"
#include "timer/tick_hub.h"

namespace plandrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct LontickerKind {
    static std::unique_ptr<TaskTimerSet> Make(TaskTimerSet::TimerHandler handler, std::shared_ptr<TickHub> hub) {
        return std::make_unique<LontickerTimerSet>(
            std::move(handler), [hub](QObject* parent) { return new Lonticker(hub, parent); });
    }
};
struct CountdownKind {
    static std::unique_ptr<TaskTimerSet> Make(TaskTimerSet::TimerHandler handler, std::shared_ptr<TickHub> hub) {
        return std::make_unique<CountdownTimerSet>(std::move(handler), std::move(hub));
    }
};

// A fired timer: its index and the second of the hub's clock it fired on.
using Fired = std::vector<std::pair<int, std::int64_t>>;

template <typename Kind>
class TimerSetTest : public ::testing::Test {
protected:
    std::unique_ptr<TaskTimerSet> Make(Fired& into) {
        return Kind::Make(
            [this, &into](int index) {
                into.emplace_back(index, std::chrono::duration_cast<seconds>(hub_->Now()).count());
            },
            hub_);
    }
    void AddSeconds(TaskTimerSet& set, int interval, const std::string& tag = "task") {
        ASSERT_TRUE(set.Add(tag, TimerInterval{0, 0, interval}));
    }
    std::shared_ptr<TickHub> hub_ = TickHub::CreateManual();
    Fired fired_;
    std::unique_ptr<TaskTimerSet> set_ = Make(fired_);
};

using Kinds = ::testing::Types<LontickerKind, CountdownKind>;
class KindNames {
public:
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, LontickerKind> ? "Lonticker" : "Countdown";
    }
};
TYPED_TEST_SUITE(TimerSetTest, Kinds, KindNames);

TYPED_TEST(TimerSetTest, IntervalPartsThatLeaveTheThirtyTwoBitRangeAreRefusedOneByOne) {
    struct Case {
        TimerInterval interval;
        std::optional<std::int64_t> total;
    };
    const Case cases[] = {
        {{0, 0, 5}, 5},
        {{1, 30, 0}, 5400},
        {{596524, 0, 5}, 5},                  // the hours alone leave the range
        {{0, 35791394, 10}, 10},              // the minutes fit, but not with the seconds
        {{596523, 14, 7}, 2147483647},        // the largest there is
        {{0, 0, 0}, std::nullopt},            // nothing to count: never fires
    };
    for (const Case& c : cases) ASSERT_TRUE(this->set_->Add("task", c.interval));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(this->set_->SecondsLeft(i), cases[i].total) << "case " << i;
        EXPECT_FALSE(this->set_->Enabled(i)) << "a new timer is off";
    }
    this->set_->SetEnabled(5, true);
    this->hub_->RunFor(seconds(100));
    EXPECT_TRUE(this->fired_.empty());
}

// Switched off, a timer keeps the whole seconds it has counted; switched on again, it counts
// the rest from that moment, so the part of a second it was in when switched off is lost.
TYPED_TEST(TimerSetTest, APauseKeepsTheRemainderOfTheInterval) {
    struct Case {
        int interval;
        milliseconds onFor, offFor;
        std::int64_t leftWhileOff;
        std::vector<std::int64_t> firedBeforePause;
    };
    const Case cases[] = {
        {600, seconds(100), seconds(1000), 500, {}},
        {60, seconds(20), seconds(30), 40, {}},
        {10, milliseconds(3500), milliseconds(6500), 7, {}},
        {10, milliseconds(9999), milliseconds(10001), 1, {}},
        {10, seconds(25), seconds(75), 5, {10, 20}},
    };
    for (const Case& c : cases) {
        Fired fired;
        auto set = this->Make(fired);
        this->AddSeconds(*set, c.interval);
        const std::int64_t start = std::chrono::duration_cast<seconds>(this->hub_->Now()).count();
        set->SetEnabled(0, true);
        this->hub_->RunFor(c.onFor);
        set->SetEnabled(0, false);
        this->hub_->RunFor(c.offFor);
        EXPECT_EQ(set->SecondsLeft(0), c.leftWhileOff) << "interval " << c.interval;
        set->SetEnabled(0, true);
        this->hub_->RunFor(seconds(c.leftWhileOff + c.interval));

        const std::int64_t resumed = std::chrono::duration_cast<seconds>(c.onFor + c.offFor).count();
        Fired expected;
        for (const std::int64_t second : c.firedBeforePause) expected.emplace_back(0, start + second);
        expected.emplace_back(0, start + resumed + c.leftWhileOff);
        expected.emplace_back(0, start + resumed + c.leftWhileOff + c.interval);
        EXPECT_EQ(fired, expected) << "interval " << c.interval;
    }
}

TYPED_TEST(TimerSetTest, AStallFiresOnceLateAndKeepsThePhaseOfTheEnabling) {
    this->AddSeconds(*this->set_, 3);
    this->set_->SetEnabled(0, true);
    this->hub_->Advance(milliseconds(9400));  // busy from 0 s to 9.4 s
    this->hub_->RunFor(milliseconds(2700));
    EXPECT_EQ(this->fired_, (Fired{{0, 9}, {0, 12}}));
    this->set_->SetEnabled(0, true);  // on already: nothing restarts
    this->hub_->RunFor(seconds(3));
    EXPECT_EQ(this->fired_, (Fired{{0, 9}, {0, 12}, {0, 15}}));
}

TYPED_TEST(TimerSetTest, TimersDueTogetherFireInIndexOrderAndNoneIsLost) {
    constexpr int kTimers = 200;
    for (int i = 0; i < kTimers; ++i) this->AddSeconds(*this->set_, 30);
    for (int i = 0; i < kTimers; ++i) this->set_->SetEnabled(i, true);
    this->hub_->RunFor(seconds(30));  // all due on one instant
    this->hub_->Advance(seconds(45));  // all due late, after a stall
    Fired expected;
    for (const std::int64_t second : {30, 75})
        for (int i = 0; i < kTimers; ++i) expected.emplace_back(i, second);
    EXPECT_EQ(this->fired_, expected);
}

TYPED_TEST(TimerSetTest, SwitchesCountOnlyRealChangesAndNameTheTimer) {
    std::vector<int> heard;
    this->set_->OnSwitch([&heard](int index) { heard.push_back(index); });
    this->AddSeconds(*this->set_, 5);
    this->AddSeconds(*this->set_, 5);
    this->set_->SetEnabled(1, true);
    this->set_->SetEnabled(1, true);
    this->set_->SetEnabled(0, false);
    this->set_->SetEnabled(0, true);
    this->set_->SetEnabled(7, true);  // no such timer
    EXPECT_EQ(this->set_->Switches(), 2u);
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
}

// A reload hands the timers of unchanged tasks to the new set: they go on counting where
// they stood, on or off, and fire there under their new index, never in the old set.
TYPED_TEST(TimerSetTest, TakeHandsOverCountPhaseAndSwitch) {
    this->AddSeconds(*this->set_, 10, "a");
    this->AddSeconds(*this->set_, 10, "b");
    this->AddSeconds(*this->set_, 10, "c");
    this->set_->SetEnabled(0, true);
    this->set_->SetEnabled(1, true);
    this->set_->SetEnabled(2, true);
    this->hub_->RunFor(milliseconds(4500));
    this->set_->SetEnabled(2, false);  // paused with 6 s left

    Fired newFired;
    auto next = this->Make(newFired);
    this->AddSeconds(*next, 7, "new");
    ASSERT_TRUE(next->Take(*this->set_, 1));
    ASSERT_TRUE(next->Take(*this->set_, 2));
    EXPECT_FALSE(next->Take(*this->set_, 2)) << "taken already";
    EXPECT_FALSE(next->Take(*this->set_, 3)) << "no such timer";
    EXPECT_FALSE(next->Take(*next, 0)) << "not from itself";
    Fired otherFired;
    auto otherKind = std::is_same_v<TypeParam, LontickerKind> ? CountdownKind::Make({}, this->hub_)
                                                              : LontickerKind::Make({}, this->hub_);
    otherKind->Add("x", TimerInterval{0, 0, 5});
    EXPECT_FALSE(next->Take(*otherKind, 0)) << "not from a set of another kind";

    ASSERT_EQ(next->Count(), 3);
    EXPECT_EQ(next->Tag(1), "b");
    EXPECT_EQ(next->Tag(2), "c");
    EXPECT_TRUE(next->Enabled(1));
    EXPECT_FALSE(next->Enabled(2));
    EXPECT_EQ(next->SecondsLeft(1), 6);
    EXPECT_EQ(next->SecondsLeft(2), 6);
    EXPECT_FALSE(this->set_->Enabled(1));
    EXPECT_EQ(this->set_->SecondsLeft(1), std::nullopt);
    const std::uint64_t switchesBefore = this->set_->Switches();
    this->set_->SetEnabled(1, false);
    this->set_->SetEnabled(1, true);
    EXPECT_EQ(this->set_->Switches(), switchesBefore) << "what was taken can no longer be switched there";

    next->SetEnabled(0, true);  // at 4.5 s
    this->hub_->RunFor(milliseconds(5500));  // to 10 s
    next->SetEnabled(2, true);
    this->hub_->RunFor(seconds(10));  // to 20 s
    EXPECT_EQ(this->fired_, (Fired{{0, 10}, {0, 20}})) << "the old set keeps what it was not asked for";
    EXPECT_EQ(newFired, (Fired{{1, 10}, {0, 11}, {2, 16}, {0, 18}, {1, 20}}));
}

TYPED_TEST(TimerSetTest, AHandlerMayDeleteTheSet) {
    std::unique_ptr<TaskTimerSet> set;
    int calls = 0;
    set = TypeParam::Make(
        [&](int) {
            ++calls;
            set.reset();
        },
        this->hub_);
    this->AddSeconds(*set, 5);
    this->AddSeconds(*set, 5);
    set->SetEnabled(0, true);
    set->SetEnabled(1, true);
    this->hub_->RunFor(seconds(20));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(set, nullptr);
}

// Elements of the plain set that fall due on one instant fire in index order, whatever
// order they were rescheduled in: here the shorter intervals came round later.
TEST(CountdownTimerSetTest, OneInstantFiresInIndexOrderWhateverTheIntervals) {
    const auto hub = TickHub::CreateManual();
    std::vector<int> fired;
    CountdownTimerSet set([&fired](int index) { fired.push_back(index); }, hub);
    const int intervals[] = {60, 10, 30, 60, 12, 20, 15, 30, 60, 10};
    for (const int interval : intervals) set.Add("task", TimerInterval{0, 0, interval});
    for (int i = static_cast<int>(std::size(intervals)) - 1; i >= 0; --i) set.SetEnabled(i, true);
    hub->RunFor(seconds(59));
    fired.clear();
    hub->RunFor(seconds(1));
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(set.TotalSeconds(4), 12);
}

}  // namespace
}  // namespace plandrel
