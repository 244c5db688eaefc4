// Counting behaviour of Lonticker on a manual clock. Every case runs twice: with a
// CountDown receiver (the instance wakes every second) and without (it sleeps until its
// Timer is due); Timer must come on the same seconds either way.

#include <gtest/gtest.h>

#include "tests/timer/tick_recorder.h"

namespace plandrel::test {
namespace {

// Checks on which second Lonticker raises which event, by moving a hand-driven TickHub and
// comparing the list that a TickRecorder has gathered. A test sets the interval parts, enables the
// timer and then advances the hub; expected seconds count from the hub's start, not from the last
// enabling. Setting a part puts the count back to 0, while disabling keeps it, and several
// expected seconds rest on that difference.
class LontickerCounting : public testing::TestWithParam<bool> {
protected:
    bool Listening() const { return GetParam(); }
    // Declared in this order because the timer takes the hub and the recorder takes both.
    // Destruction runs backwards, so the recorder goes before the timer it was given.
    std::shared_ptr<TickHub> hub = TickHub::CreateManual();
    Lonticker timer{hub};
    TickRecorder recorder{timer, hub, Listening()};
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCountDownReceiver, LontickerCounting, testing::Bool(),
                         [](const auto& info) { return info.param ? "Listening" : "Silent"; });

TEST_P(LontickerCounting, TwentySecondsCountDownNineteenToZeroThenTimerThenStartsOver) {
    ASSERT_TRUE(timer.SetIntervalSeconds(20));
    timer.SetEnabled(true);
    // 41 seconds are two full rounds of 20 and one more, so the events also show the third round
    // beginning. On the last tick of the second round, at is 1 * 20 + 20 = 40, and the zero count
    // down is listed before the timer.
    AdvanceSeconds(*hub, 41);

    std::vector<TickRecorder::Event> expected;
    for (int round = 0; round < 2; ++round) {
        for (int tick = 1; tick <= 20; ++tick) {
            const std::int64_t at = round * 20 + tick;
            if (Listening()) expected.push_back({at, "cd 0:0:0:" + std::to_string(20 - tick)});
            if (tick == 20) expected.push_back({at, "timer"});
        }
    }
    if (Listening()) expected.push_back({41, "cd 0:0:0:19"});
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(timer.ElapsedSeconds(), 1);
    EXPECT_EQ(recorder.anomaly, "");
}

// The parts are added up, and the first count down is the total less one second, split anew: 90
// minutes are 5400 s, 5399 s are left, so it reads 0:1:29:59. A part may exceed its usual range.
struct FirstCountDownCase {
    const char* name;
    int days, hours, minutes, seconds;
    const char* firstCountDown;
    std::int64_t timerAfter;
};

TEST_P(LontickerCounting, FirstCountDownAndTimerFollowTheTotal) {
    const FirstCountDownCase cases[] = {
        {"1h30m", 0, 1, 30, 0, "cd 0:1:29:59", 5400},
        {"2 days", 2, 0, 0, 0, "cd 1:23:59:59", 172800},
        {"90 minutes as minutes", 0, 0, 90, 0, "cd 0:1:29:59", 5400},
        {"48 hours as hours", 0, 48, 0, 0, "cd 1:23:59:59", 172800},
        {"1 second", 0, 0, 0, 1, "cd 0:0:0:0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caseHub = TickHub::CreateManual();
        Lonticker t(caseHub);
        TickRecorder rec(t, caseHub, Listening());
        ASSERT_TRUE(t.SetIntervalDays(c.days));
        ASSERT_TRUE(t.SetIntervalHours(c.hours));
        ASSERT_TRUE(t.SetIntervalMinutes(c.minutes));
        ASSERT_TRUE(t.SetIntervalSeconds(c.seconds));
        t.SetEnabled(true);
        AdvanceSeconds(*caseHub, c.timerAfter);
        EXPECT_EQ(rec.TimerSeconds(), std::vector<std::int64_t>{c.timerAfter});
        if (Listening()) {
            ASSERT_FALSE(rec.events.empty());
            EXPECT_EQ(rec.events.front(), (TickRecorder::Event{1, c.firstCountDown}));
            // The last CountDown of the interval reports zeros and comes just before Timer.
            ASSERT_GE(rec.events.size(), 2u);
            EXPECT_EQ(rec.events[rec.events.size() - 2].what, "cd 0:0:0:0");
            // One count down per second plus the final Timer: 5400 s give 5401 events.
            EXPECT_EQ(rec.events.size(), static_cast<std::size_t>(c.timerAfter) + 1);
        }
    }
}

TEST_P(LontickerCounting, DisableKeepsTheCountAndEnableResumesIt) {
    ASSERT_TRUE(timer.SetIntervalMinutes(10));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 100);
    timer.SetEnabled(false);
    EXPECT_EQ(timer.ElapsedSeconds(), 100);
    AdvanceSeconds(*hub, 1000);
    EXPECT_TRUE(recorder.TimerSeconds().empty());
    EXPECT_EQ(timer.ElapsedSeconds(), 100);

    // 100 of the 600 seconds are counted and the 1000 disabled ones are not, so 500 remain: 1100 +
    // 500 = 1600.
    timer.SetEnabled(true);  // at second 1100
    AdvanceSeconds(*hub, 499);
    EXPECT_TRUE(recorder.TimerSeconds().empty());
    AdvanceSeconds(*hub, 1);
    EXPECT_EQ(recorder.TimerSeconds(), std::vector<std::int64_t>{1600});
}

TEST_P(LontickerCounting, EnablingAnEnabledTimerDoesNotRestartIt) {
    ASSERT_TRUE(timer.SetIntervalSeconds(10));
    timer.SetEnabled(true);
    // If enabling restarted the count, it would fall back to 0 after each second and Timer would
    // never come.
    for (int i = 0; i < 10; ++i) {
        hub->Advance(std::chrono::milliseconds(1000));
        timer.SetEnabled(true);  // what the service's once-a-second evaluation does
    }
    EXPECT_EQ(recorder.TimerSeconds(), std::vector<std::int64_t>{10});
}

TEST_P(LontickerCounting, SettingAnIntervalPartRestartsTheCount) {
    ASSERT_TRUE(timer.SetIntervalSeconds(60));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 30);
    // 60 s and 1 min add up to 120 s, counted anew from second 30, so Timer is due at 150.
    ASSERT_TRUE(timer.SetIntervalMinutes(1));  // total 120, count from 0
    EXPECT_EQ(timer.ElapsedSeconds(), 0);
    AdvanceSeconds(*hub, 119);
    EXPECT_TRUE(recorder.TimerSeconds().empty());
    AdvanceSeconds(*hub, 1);
    EXPECT_EQ(recorder.TimerSeconds(), std::vector<std::int64_t>{150});
}

TEST_P(LontickerCounting, SettingAnIntervalWhileDisabledRestartsTheCountToo) {
    ASSERT_TRUE(timer.SetIntervalSeconds(60));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 30);
    timer.SetEnabled(false);
    // The same value is set again, and that already resets the count. Had the 30 seconds been
    // kept, Timer would come at 60 and not at 90.
    ASSERT_TRUE(timer.SetIntervalSeconds(60));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 60);
    EXPECT_EQ(recorder.TimerSeconds(), std::vector<std::int64_t>{90});
}

TEST_P(LontickerCounting, AllPartsZeroNeverRaisesAnything) {
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 500);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(hub->PendingCount(), 0u);
}

TEST_P(LontickerCounting, NegativeTotalNeverFiresButCountsDownNegatively) {
    ASSERT_TRUE(timer.SetIntervalMinutes(-2));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 300);
    EXPECT_TRUE(recorder.TimerSeconds().empty());
    EXPECT_EQ(timer.ElapsedSeconds(), 300);
    if (Listening()) {
        // The total is -120. After one second -121 is left, split towards zero into -2 min and -1
        // s; after 300 seconds it is -420, which is -7 min and 0 s.
        ASSERT_EQ(recorder.events.size(), 300u);
        EXPECT_EQ(recorder.events.front().what, "cd 0:0:-2:-1");  // -121
        EXPECT_EQ(recorder.events.back().what, "cd 0:0:-7:0");         // -420
    }
}

TEST_P(LontickerCounting, LateTicksAreDeliveredLateWithoutShiftingTheNextOnes) {
    ASSERT_TRUE(timer.SetIntervalSeconds(3));
    timer.SetEnabled(true);
    hub->Advance(std::chrono::milliseconds(1700));  // tick 1 delivered 0.7 s late
    EXPECT_EQ(timer.ElapsedSeconds(), 1);
    hub->Advance(std::chrono::milliseconds(299));  // 1.999 s: tick 2 not yet due
    EXPECT_EQ(timer.ElapsedSeconds(), 1);
    hub->Advance(std::chrono::milliseconds(1));  // 2.000 s: due on its own second
    EXPECT_EQ(timer.ElapsedSeconds(), 2);
    // Two seconds were counted before, so this single late tick completes the interval of 3: Timer
    // comes at 9 and the count is 0 again. With a receiver that makes three count downs and one
    // Timer.
    hub->Advance(std::chrono::seconds(7));  // a stall to 9 s: one late tick, no burst
    EXPECT_EQ(recorder.TimerSeconds(), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(timer.ElapsedSeconds(), 0);
    if (Listening()) {
        EXPECT_EQ(recorder.events.size(), 3u + 1u);
    }
    // The seconds missed in the stall are gone; the grid of the enabling is not.
    AdvanceSeconds(*hub, 2);
    EXPECT_EQ(timer.ElapsedSeconds(), 2);
    EXPECT_TRUE(recorder.TimerSeconds().size() == 1u);
    AdvanceSeconds(*hub, 1);
    EXPECT_EQ(recorder.TimerSeconds(), (std::vector<std::int64_t>{9, 12}));
}

TEST_P(LontickerCounting, IdleTimeOnTheManualHubDeliversEveryTickOnItsSecond) {
    ASSERT_TRUE(timer.SetIntervalSeconds(3));
    timer.SetEnabled(true);
    // RunFor delivers each tick on its own second, unlike one large Advance, which jumps past them
    // as in the stall above. Hence 9 count downs and 3 Timers with a receiver.
    hub->RunFor(std::chrono::seconds(9));
    EXPECT_EQ(recorder.TimerSeconds(), (std::vector<std::int64_t>{3, 6, 9}));
    if (Listening()) {
        EXPECT_EQ(recorder.events.size(), 9u + 3u);
    }
}

}  // namespace
}  // namespace plandrel::test
