#include <gtest/gtest.h>

#include <chrono>

#include "platform/clock/timerfd_wall_alarm.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using namespace std::chrono;

// The real alarm on the real wall clock: it fires once, not before its instant, and a
// re-arming replaces the earlier instant. (Setting the clock needs rights no test has;
// that path is reached through the clock's notice.)
TEST(TimerfdWallAlarm, FiresOnceAtTheWallClockInstantAndReArmingReplacesIt) {
    TimerfdWallAlarm alarm;
    ASSERT_TRUE(alarm.Valid());
    int fired = 0;
    system_clock::time_point firedAt{};
    alarm.fired = [&] {
        ++fired;
        firedAt = system_clock::now();
    };
    const auto start = system_clock::now();
    alarm.ArmAt(start + seconds(30));
    alarm.ArmAt(start + milliseconds(150));
    ASSERT_TRUE(testing::WaitUntil([&] { return fired > 0; }, seconds(5)));
    EXPECT_GE(firedAt, start + milliseconds(150));
    testing::WaitUntil([] { return false; }, milliseconds(200));
    EXPECT_EQ(fired, 1);

    alarm.ArmAt(system_clock::now() + milliseconds(100));
    alarm.Disarm();
    testing::WaitUntil([] { return false; }, milliseconds(300));
    EXPECT_EQ(fired, 1) << "disarmed";
}

}  // namespace
}  // namespace plandrel
