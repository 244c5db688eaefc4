/*
 * Asks NeverRunsReason about single task records and checks the reason it gives. A record whose
 * schedule can act must yield no reason; for the others the German sentence must open with the
 * task's name and contain the part that fits the case. The cases sit in one table, so another
 * schedule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include "service/check/never_runs.h"

namespace plandrel {
namespace {

// The defaults make a record that can run: every day chosen, an interval of ten minutes. The name
// stays "T" because the expected sentence quotes it.
ConfigTask Record(std::int32_t flag, TimeGroup start = {}, TimeGroup stop = {}, DayList days = {1, 1, 1, 1, 1, 1, 1}) {
    ConfigTask record;
    record.name = "T";
    record.flag = flag;
    record.interval = {0, 10, 0};
    record.start = start;
    record.stop = stop;
    record.days = days;
    return record;
}

// Only tasks the service loads and then never starts are named; every schedule it acts on,
// however rare, is left alone.
TEST(NeverRuns, NamesOnlyTasksTheServiceNeverStarts) {
    // The hour is the last of the three parts: {0, 0, 17} is 17:00:00.
    const TimeGroup eight{0, 0, 8};
    const TimeGroup five{0, 0, 17};
    const TimeGroup late{0, 0, 22};
    // Hour 24 is no time of day, so a start set to it is never reached.
    const TimeGroup noTime{0, 0, 24};
    const DayList sundays{0, 0, 0, 0, 0, 0, 1};
    const DayList none{};
    ConfigTask unknownKind = Record(1);
    unknownKind.type = 9;
    ConfigTask negativeKind = Record(1);
    negativeKind.type = -1;
    struct Case {
        const char* what;
        ConfigTask record;
        const char* reason;  // a part of it; "" for a task that runs
    };
    const Case cases[] = {
        {"interval", Record(1), ""},
        {"start time", Record(2, eight), ""},
        {"interval from a start time", Record(3, eight), ""},
        {"a window", Record(7, eight, five), ""},
        {"a window over midnight, Sundays", Record(15, late, eight, sundays), ""},
        {"a start time on Sundays", Record(10, eight, {}, sundays), ""},
        {"interval on Sundays", Record(9, {}, {}, sundays), ""},
        {"kind 9", unknownKind, "eine Art 9 gibt es nicht"},
        {"kind -1", negativeKind, "eine Art -1 gibt es nicht"},
        {"flag 0", Record(0), "flag 0 startet keinen Task"},
        {"flag 5", Record(5, eight, five), "flag 5 startet keinen Task"},
        {"flag 6", Record(6, eight, five), "flag 6 startet keinen Task"},
        {"flag 13", Record(13, eight, five), "flag 13 startet keinen Task"},
        {"flag 16", Record(16), "flag 16 startet keinen Task"},
        {"a window that closes as it opens", Record(7, eight, eight), "Start- und Stoppzeit sind gleich"},
        {"the same with days", Record(15, eight, eight, sundays), "Start- und Stoppzeit sind gleich"},
        {"a start time that is none", Record(2, noTime), "erreicht keinen Start"},
        {"no day", Record(9, {}, {}, none), "erreicht keinen Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reason = NeverRunsReason(c.record);
        if (std::string(c.reason).empty()) {
            // The message is built only when the expectation fails, so an empty reason is not
            // dereferenced here.
            EXPECT_FALSE(reason) << *reason;
            continue;
        }
        ASSERT_TRUE(reason);
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(reason->rfind("Der Task „T“ wird nie ausgeführt: ", 0), 0u) << *reason;
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    }
}

}  // namespace
}  // namespace plandrel
