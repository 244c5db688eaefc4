/*
 * Pins down how a task's flag, times and chosen days become one action: enable its timer, disable
 * it, run it now or do nothing. The tables give a task, a moment, the timer's state and whether
 * the task has already run today, and Check passes each row to DecideScheduleAction. Everything
 * the decision depends on is in its arguments, so no clock or timer is needed. Separate tests
 * cover the weekday count, start times that have passed when the service starts, and the interval
 * a task's timer gets.
 */
#include <gtest/gtest.h>

#include "common/schedule.h"
#include "tests/service/task_fixture.h"

namespace plandrel {
namespace {

using testing::At;
using testing::Task;
using namespace testing;  // Weekday names
using A = ScheduleAction;

// Weekdays run from 0 for Monday to 6 for Sunday, and the last second of a day is 23 * 3600 + 59 *
// 60 + 59 = 86399. The last check calls MakeMoment directly to tie the count to a known date.
TEST(MakeMoment, CountsWeekdaysFromMonday) {
    EXPECT_EQ(At(Mon, "00:00:00").weekday, 0);
    EXPECT_EQ(At(Sun, "23:59:59").weekday, 6);
    EXPECT_EQ(At(Sun, "23:59:59").secondOfDay, 86399);
    EXPECT_EQ(MakeMoment(0, 0, 0, 0).weekday, 3);  // 1970-01-01, a Thursday
}

// `enabled` is the timer's state before the decision, `fired` whether the task has already run
// today. `fired` comes last with a default, so rows that do not need it leave it out.
struct DecisionCase {
    const char* what;
    ConfigTask task;
    LocalMoment now;
    bool enabled;
    ScheduleAction expected;
    bool fired = false;
};

// EXPECT rather than ASSERT, so a failing row does not hide the ones after it.
void Check(const std::vector<DecisionCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(DecideScheduleAction(c.task, c.now, c.enabled, c.fired), c.expected) << c.what;
}

// At 01:00 on Tuesday the time is before 08:00 again, yet a flag 3 timer that is on stays on: the
// start time holds back only the enabling.
TEST(DecideScheduleAction, IntervalTasksAreEnabledOnceAndNeverDisabled) {
    const auto every = Task(1);
    const auto fromEight = Task(3, "08:00:00");
    Check({
        {"1 off", every, At(Mon, "03:00:00"), false, A::EnableTimer},
        {"1 on", every, At(Sun, "23:59:59"), true, A::None},
        {"3 before start", fromEight, At(Mon, "07:59:59"), false, A::None},
        {"3 at start", fromEight, At(Mon, "08:00:00"), false, A::EnableTimer},
        {"3 after midnight stays on", fromEight, At(Tue, "01:00:00"), true, A::None},
    });
}

// The start time is a threshold, not an exact match: a task due at 10:00 and not yet run still
// runs at 15:00. Only `fired` keeps it from running again the same day, so the caller has to
// remember it.
TEST(DecideScheduleAction, StartTimeTasksRunOncePerDayOnChosenDays) {
    auto daily = Task(2, "10:00:00");
    // The day string begins with Monday, so this chooses Saturday and Sunday.
    auto weekend = Task(10, "10:00:00", "", "0000011");
    Check({
        {"2 before", daily, At(Mon, "09:59:59"), false, A::None},
        {"2 at start", daily, At(Mon, "10:00:00"), false, A::RunNow},
        {"2 later, not yet run", daily, At(Mon, "15:00:00"), false, A::RunNow},
        {"2 already run", daily, At(Mon, "15:00:00"), false, A::None, true},
        {"2 timer state is irrelevant", daily, At(Mon, "10:00:00"), true, A::RunNow},
        {"10 Wednesday", weekend, At(Wed, "10:00:00"), false, A::None},
        {"10 Saturday before", weekend, At(Sat, "09:00:00"), false, A::None},
        {"10 Saturday at start", weekend, At(Sat, "10:00:00"), false, A::RunNow},
        {"10 Saturday already run", weekend, At(Sat, "10:00:01"), false, A::None, true},
        {"2 start 00:00:00 at midnight", Task(2, "00:00:00"), At(Tue, "00:00:00"), false, A::RunNow},
    });
}

// The start second belongs to the window, the stop second does not. Before the start a timer is
// left as it is; from the stop on disabling is asked for even when the timer is off. With equal
// times the stop wins at once.
TEST(DecideScheduleAction, WindowOfFlag7OpensAtStartAndClosesAtStop) {
    const auto office = Task(7, "08:00:00", "17:00:00");
    Check({
        {"before start, off", office, At(Mon, "07:59:59"), false, A::None},
        {"before start, on stays", office, At(Mon, "07:00:00"), true, A::None},
        {"at start", office, At(Mon, "08:00:00"), false, A::EnableTimer},
        {"inside, on", office, At(Mon, "12:00:00"), true, A::None},
        {"at stop", office, At(Mon, "17:00:00"), true, A::DisableTimer},
        {"after stop, off: disabling is asked again", office, At(Mon, "18:00:00"), false, A::DisableTimer},
        {"start equals stop never opens", Task(7, "08:00:00", "08:00:00"), At(Mon, "08:00:00"), false,
         A::DisableTimer},
    });
}

// A stop earlier than the start means the window is open from the start on or before the stop.
// Monday 21:59:59 is therefore already past the stop at 02:00 and asks for disabling, where a
// window within one day would give None before its start.
TEST(DecideScheduleAction, WindowCrossingMidnightIsOpenOnBothSidesOfIt) {
    const auto night = Task(7, "22:00:00", "02:00:00");
    Check({
        {"evening before start", night, At(Mon, "21:59:59"), false, A::DisableTimer},
        {"at start", night, At(Mon, "22:00:00"), false, A::EnableTimer},
        {"before midnight, on", night, At(Mon, "23:59:59"), true, A::None},
        {"after midnight, on", night, At(Tue, "00:30:00"), true, A::None},
        {"after midnight, service just started", night, At(Tue, "01:00:00"), false, A::EnableTimer},
        {"at stop", night, At(Tue, "02:00:00"), true, A::DisableTimer},
        {"midday", night, At(Tue, "12:00:00"), true, A::DisableTimer},
    });
}

// On a day not chosen these flags disable a timer only if it is on. Before the start time of a
// chosen day flag 11 leaves a running timer alone, as Tuesday 01:00 shows.
TEST(DecideScheduleAction, DayChoiceSwitchesFlags9And11) {
    const auto workdays = Task(9, "", "", "1111100");
    const auto workdaysFromEight = Task(11, "08:00:00", "", "1111100");
    Check({
        {"9 Monday off", workdays, At(Mon, "00:00:00"), false, A::EnableTimer},
        {"9 Friday on", workdays, At(Fri, "23:00:00"), true, A::None},
        {"9 Saturday on", workdays, At(Sat, "00:00:00"), true, A::DisableTimer},
        {"9 Sunday off", workdays, At(Sun, "12:00:00"), false, A::None},
        {"11 Monday before start", workdaysFromEight, At(Mon, "07:00:00"), false, A::None},
        {"11 Monday at start", workdaysFromEight, At(Mon, "08:00:00"), false, A::EnableTimer},
        {"11 Tuesday early, still on", workdaysFromEight, At(Tue, "01:00:00"), true, A::None},
        {"11 Saturday on", workdaysFromEight, At(Sat, "09:00:00"), true, A::DisableTimer},
    });
}

// The weekday is that of the moment itself, not of the evening the window opened. Saturday 01:00
// lies in the window begun on Friday at 22:00, but Saturday is not chosen, so the timer goes off.
// Outside the chosen days disabling is asked for even when the timer is off.
TEST(DecideScheduleAction, Flag15CombinesWindowAndDays) {
    const auto office = Task(15, "08:00:00", "17:00:00", "1111100");
    const auto night = Task(15, "22:00:00", "02:00:00", "1111100");
    Check({
        {"Monday at start", office, At(Mon, "08:00:00"), false, A::EnableTimer},
        {"Monday inside", office, At(Mon, "12:00:00"), true, A::None},
        {"Monday at stop", office, At(Mon, "17:00:00"), true, A::DisableTimer},
        {"Monday before start", office, At(Mon, "07:00:00"), false, A::None},
        {"Saturday inside the hours", office, At(Sat, "12:00:00"), false, A::DisableTimer},
        {"night Monday late", night, At(Mon, "23:00:00"), false, A::EnableTimer},
        {"night Tuesday early", night, At(Tue, "01:00:00"), false, A::EnableTimer},
        {"night Saturday early: the day of the evaluation counts", night, At(Sat, "01:00:00"), true,
         A::DisableTimer},
        {"night Monday after stop", night, At(Mon, "03:00:00"), true, A::DisableTimer},
    });
}

// The flags that act are 1, 2, 3, 7, 9, 10, 11 and 15. The task is given every day and a window
// open at noon, so only its flag can be the cause of None.
TEST(DecideScheduleAction, FlagsOutsideTheEightNeverAct) {
    for (int flag : {0, 4, 5, 6, 8, 12, 13, 14, 16, -1, 31}) {
        auto task = Task(flag, "00:00:00", "23:59:59", "1111111");
        for (bool enabled : {false, true})
            EXPECT_EQ(DecideScheduleAction(task, At(Wed, "12:00:00"), enabled, false), A::None) << flag;
    }
}

// A time that is unset or out of range is neither rounded nor read as midnight. A stop that never
// comes leaves the window open at 23:00; a start that never comes keeps it shut at noon.
TEST(DecideScheduleAction, InvalidTimesAreNeverReached) {
    Check({
        {"2 unset start", Task(2), At(Mon, "12:00:00"), false, A::None},
        {"2 hour 24", Task(2, "24:00:00"), At(Mon, "23:59:59"), false, A::None},
        {"3 minute 60", Task(3, "10:60:00"), At(Mon, "23:59:59"), false, A::None},
        {"7 unset stop keeps the window open", Task(7, "08:00:00"), At(Mon, "23:00:00"), false, A::EnableTimer},
        {"7 unset start never opens", Task(7, "", "17:00:00"), At(Mon, "12:00:00"), false, A::None},
    });
}

// A start time equal to the current second does not count as passed, so the ordinary decision can
// still run that task. An unset time has not passed either.
TEST(AlreadyDueBeforeStart, OnlyStartTimeTasksWhoseTimeHasPassed) {
    EXPECT_TRUE(AlreadyDueBeforeStart(Task(2, "08:00:00"), At(Mon, "10:00:00")));
    EXPECT_TRUE(AlreadyDueBeforeStart(Task(10, "08:00:00"), At(Mon, "08:00:01")));
    EXPECT_FALSE(AlreadyDueBeforeStart(Task(2, "10:00:00"), At(Mon, "10:00:00")));  // strictly earlier
    EXPECT_FALSE(AlreadyDueBeforeStart(Task(3, "08:00:00"), At(Mon, "10:00:00")));
    EXPECT_FALSE(AlreadyDueBeforeStart(Task(2), At(Mon, "10:00:00")));
}

// Negative parts count as zero, so {-5, 2, -7} is two minutes. Only when all three end up zero
// does the five second default apply.
TEST(TaskTimerInterval, UnsetPartsCountAsZeroAndNothingBecomesFiveSeconds) {
    struct Case {
        int hour, minute, second;
        int expectedHours, expectedMinutes, expectedSeconds;
    };
    const Case cases[] = {
        {-1, -1, -1, 0, 0, 5}, {0, 0, 0, 0, 0, 5}, {-1, 0, 0, 0, 0, 5},
        {0, 10, 0, 0, 10, 0},  {1, -1, 30, 1, 0, 30}, {-5, 2, -7, 0, 2, 0},
    };
    for (const auto& c : cases) {
        ConfigTask record;
        record.interval.hour = static_cast<std::int16_t>(c.hour);
        record.interval.min = static_cast<std::int16_t>(c.minute);
        record.interval.sec = static_cast<std::int16_t>(c.second);
        const auto interval = TaskTimerInterval(record);
        EXPECT_EQ(interval.hours, c.expectedHours);
        EXPECT_EQ(interval.minutes, c.expectedMinutes);
        EXPECT_EQ(interval.seconds, c.expectedSeconds);
    }
}

}  // namespace
}  // namespace plandrel
