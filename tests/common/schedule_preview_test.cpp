/*
 * Checks the preview of a task's schedule: when it would run next if the service started now, and
 * how the schedule reads in German words. Tasks are built from a flag plus interval, start, stop
 * and days, and the flag decides which of these count. The last test compares the zero padding
 * used for times with printf's own output.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/padded_number.h"
#include "common/schedule_preview.h"

using namespace plandrel;

namespace {

// Counted in days from 1970-01-01. Adding to it moves through the week: +3 is the Saturday and +5
// the Monday after.
constexpr std::int64_t kWednesday = 20803;  // 2026-12-16

// The arrays are in the order hour, minute, second. Leaving out the days selects none, which the
// case "day choice without a day" depends on.
ConfigTask Task(int flag, std::array<int, 3> interval, std::array<int, 3> start, std::array<int, 3> stop,
                std::array<bool, 7> days = {}) {
    ConfigTask record;
    record.name = "t";
    record.flag = flag;
    record.interval.hour = static_cast<std::int16_t>(interval[0]);
    record.interval.min = static_cast<std::int16_t>(interval[1]);
    record.interval.sec = static_cast<std::int16_t>(interval[2]);
    record.start.hour = static_cast<std::int16_t>(start[0]);
    record.start.min = static_cast<std::int16_t>(start[1]);
    record.start.sec = static_cast<std::int16_t>(start[2]);
    record.stop.hour = static_cast<std::int16_t>(stop[0]);
    record.stop.min = static_cast<std::int16_t>(stop[1]);
    record.stop.sec = static_cast<std::int16_t>(stop[2]);
    record.days = days;
    return record;
}

// -1 in all three places stands for a time that was not set; 0, 0, 0 would be midnight.
constexpr std::array<int, 3> kUnset{-1, -1, -1};
// Index 0 is Monday and index 6 Sunday, matching the weekday numbers of LocalMoment.
constexpr std::array<bool, 7> kWorkDays{true, true, true, true, true, false, false};
constexpr std::array<bool, 7> kWeekend{false, false, false, false, false, true, true};

}  // namespace

// In the cases the flag acts as a sum: 1 for the interval, 2 for the start, 4 for the stop and 8
// for the days. So 7 is an interval within a window and 10 a start time on chosen days. 12 has
// neither interval nor start, and nothing ever triggers it.
TEST(NextRun, FollowsTheServiceRulesFromAStartNow) {
    // The expected days rest on this date being a Wednesday, weekday 2 when counting from Monday
    // as 0, so the test stops here if that fails.
    ASSERT_EQ(MakeMoment(kWednesday, 0, 0, 0).weekday, 2);
    struct Case {
        const char* label;
        ConfigTask task;
        LocalMoment now;
        std::optional<LocalMoment> expected;
    };
    // Counting pauses outside a window and is not reset. With 08:00 to 09:00 and an interval of
    // 1:30, the first day uses up one hour and the missing 30 minutes end at 08:30 the next day.
    // Without a window but with work days, counting from Saturday starts at Monday 00:00, so one
    // hour gives 01:00.
    const Case cases[] = {
        {"interval runs one interval after the start", Task(1, {0, 10, 0}, kUnset, kUnset),
         MakeMoment(kWednesday, 9, 0, 0), MakeMoment(kWednesday, 9, 10, 0)},
        {"unset interval means five seconds", Task(1, kUnset, kUnset, kUnset), MakeMoment(kWednesday, 9, 0, 0),
         MakeMoment(kWednesday, 9, 0, 5)},
        {"start time still ahead today", Task(2, kUnset, {10, 0, 0}, kUnset), MakeMoment(kWednesday, 9, 0, 0),
         MakeMoment(kWednesday, 10, 0, 0)},
        {"start time already passed waits for tomorrow", Task(2, kUnset, {8, 0, 0}, kUnset),
         MakeMoment(kWednesday, 10, 0, 0), MakeMoment(kWednesday + 1, 8, 0, 0)},
        {"start time at midnight", Task(2, kUnset, {0, 0, 0}, kUnset), MakeMoment(kWednesday, 10, 0, 0),
         MakeMoment(kWednesday + 1, 0, 0, 0)},
        {"start time on weekend days only", Task(10, kUnset, {7, 30, 0}, kUnset, kWeekend),
         MakeMoment(kWednesday, 9, 0, 0), MakeMoment(kWednesday + 3, 7, 30, 0)},
        {"window opens at its start and the interval counts from there", Task(7, {1, 0, 0}, {8, 0, 0}, {17, 0, 0}),
         MakeMoment(kWednesday, 6, 0, 0), MakeMoment(kWednesday, 9, 0, 0)},
        {"window across midnight opens in the evening", Task(7, {0, 30, 0}, {22, 0, 0}, {2, 0, 0}),
         MakeMoment(kWednesday, 12, 0, 0), MakeMoment(kWednesday, 22, 30, 0)},
        {"a window shorter than the interval resumes the count the next day", Task(7, {1, 30, 0}, {8, 0, 0}, {9, 0, 0}),
         MakeMoment(kWednesday, 6, 0, 0), MakeMoment(kWednesday + 1, 8, 30, 0)},
        {"interval on work days starts counting on Monday", Task(9, {1, 0, 0}, kUnset, kUnset, kWorkDays),
         MakeMoment(kWednesday + 3, 10, 0, 0), MakeMoment(kWednesday + 5, 1, 0, 0)},
        {"interval from a start time", Task(3, {0, 0, 30}, {12, 0, 0}, kUnset), MakeMoment(kWednesday, 11, 0, 0),
         MakeMoment(kWednesday, 12, 0, 30)},
        {"flag the service never acts on", Task(12, kUnset, {8, 0, 0}, {9, 0, 0}), MakeMoment(kWednesday, 7, 0, 0),
         std::nullopt},
        {"day choice without a day", Task(9, {0, 1, 0}, kUnset, kUnset), MakeMoment(kWednesday, 7, 0, 0),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto next = NextRun(c.task, c.now);
        // Has to be an ASSERT: if only next had a value, the comparisons below would dereference
        // an empty expected.
        ASSERT_EQ(next.has_value(), c.expected.has_value());
        if (next) {
            EXPECT_EQ(next->day, c.expected->day);
            EXPECT_EQ(next->secondOfDay, c.expected->secondOfDay);
            EXPECT_EQ(next->weekday, c.expected->weekday);
        }
    }
}

TEST(ScheduleSummary, NamesIntervalTimesAndDays) {
    struct Case {
        ConfigTask task;
        const char* expected;
    };
    // Monday to Friday is shortened to one word and so are all seven days; other choices are
    // listed by name. The seconds always appear, and flag 12 reads as never run.
    const Case cases[] = {
        {Task(1, {0, 10, 0}, kUnset, kUnset), "alle 00:10:00"},
        {Task(2, kUnset, {8, 0, 0}, kUnset), "um 08:00:00"},
        {Task(3, {1, 0, 0}, {6, 5, 0}, kUnset), "alle 01:00:00 ab 06:05:00"},
        {Task(15, {0, 30, 0}, {8, 0, 0}, {17, 0, 0}, kWorkDays), "alle 00:30:00 von 08:00:00 bis 17:00:00, werktags"},
        {Task(10, kUnset, {7, 0, 0}, kUnset, {true, false, true, false, false, false, true}), "um 07:00:00, Mo, Mi, So"},
        {Task(9, {0, 0, 20}, kUnset, kUnset, {true, true, true, true, true, true, true}), "alle 00:00:20, täglich"},
        {Task(12, kUnset, kUnset, kUnset), "wird nie ausgeführt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScheduleSummary(c.task, SharedStrings()), c.expected);
}

// Times in the schedule words and in the task list are written without printf; they must
// read as printf's zero padding would, odd values (an unset -1, three digits) included.
TEST(AppendPaddedNumber, WritesWhatPrintfWrites) {
    // The sign counts towards the width: -5 in width 3 becomes -05, while -1 already fills width
    // 2. A number that is too long is not cut, so 123 stays whole, and 0 in width 0 still prints
    // one digit.
    const std::pair<long, int> cases[] = {{0, 2}, {5, 2}, {42, 2}, {123, 2}, {-1, 2}, {-5, 3}, {-10, 2}, {2026, 4}, {7, 4}, {0, 0}};
    for (const auto& [value, width] : cases) {
        char expected[32];
        // The star takes the width from the arguments, so one format covers all the cases.
        std::snprintf(expected, sizeof expected, "%0*ld", width, value);
        // The leading x shows that the function appends and leaves existing text alone.
        std::string text = "x";
        AppendPaddedNumber(text, value, width);
        EXPECT_EQ(text, std::string("x") + expected) << value << " width " << width;
    }
}
