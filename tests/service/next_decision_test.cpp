#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/next_decision.h"
#include "tests/service/task_fixture.h"

namespace plandrel {
namespace {

using namespace testing;

ConfigTask Named(ConfigTask record, const std::string& name) {
    record.name = name;
    return record;
}

struct NextCase {
    const char* what;
    TaskTable table;
    std::vector<bool> enabled;  // the timers that exist, in task order
    LocalMoment now;
    int expected;  // seconds from now; 0: the evaluation at now would act
    std::vector<bool> fired{};  // the start-time tasks that already ran today, in task order
};

TEST(SecondsToNextDecision, SleepsToTheNextCutOrMidnightUnlessAnEvaluationWouldActNow) {
    const auto windowed = Task(7, "08:00:00", "17:00:00");
    const std::vector<NextCase> cases{
        {"nothing but an enabled interval task: midnight", {Task(1)}, {true}, At(Mon, "12:00:00"), 12 * 3600},
        {"an interval task still off: now", {Task(1)}, {false}, At(Mon, "12:00:00"), 0},
        {"last second of the day: midnight is the next", {Task(1)}, {true}, At(Mon, "23:59:59"), 1},
        {"start time ahead", {Task(2, "13:00:00")}, {false}, At(Mon, "12:00:00"), 3600},
        {"start time passed and not run: now", {Task(2, "11:00:00")}, {false}, At(Mon, "12:00:00"), 0},
        {"start time passed and run: midnight", {Task(2, "11:00:00")}, {false}, At(Mon, "12:00:00"),
         12 * 3600, {true}},
        {"the earliest of all tasks' start and stop times",
         {Task(2, "20:00:00"), windowed, Task(3, "12:00:01")}, {false, false, false}, At(Mon, "07:00:00"), 3600},
        {"an open window: its stop time", {windowed}, {true}, At(Mon, "09:00:00"), 8 * 3600},
        {"an open window still off: now", {windowed}, {false}, At(Mon, "09:00:00"), 0},
        {"exactly at a cut, settled: the next cut", {windowed}, {true}, At(Mon, "08:00:00"), 9 * 3600},
        {"a closed window, timer off: midnight", {windowed}, {false}, At(Mon, "17:00:00"), 7 * 3600},
        {"invalid times are no cut points", {Task(7, "25:00:00", "")}, {false}, At(Mon, "12:00:00"), 12 * 3600},
        {"weekday task on a day not chosen, off", {Task(9, "", "", "1111100")}, {false}, At(Sat, "12:00:00"),
         12 * 3600},
        {"weekday task on a day not chosen, still on: now", {Task(9, "", "", "1111100")}, {true},
         At(Sat, "12:00:00"), 0},
        {"flag 12 never acts: its times wake nothing", {Task(12, "10:00:00", "11:00:00", "1111111")}, {false},
         At(Mon, "10:30:00"), 13 * 3600 + 1800},
        // Switching is by name: an enabling acts while any timer of the name is off, a
        // disabling while any is on.
        {"twins fighting over their timers: now",
         {Named(Task(1), "Twin"), Named(Task(9, "", "", "0000001"), "Twin")}, {true, true}, At(Mon, "12:00:00"), 0},
        {"twins at peace on the chosen day",
         {Named(Task(1), "Twin"), Named(Task(9, "", "", "0000001"), "Twin")}, {true, true}, At(Sun, "12:00:00"),
         12 * 3600},
        {"a task looks at its own timer only: the other of the name may stay off",
         {Named(Task(1), "Pair"), Named(Task(12), "Pair")}, {true, false}, At(Mon, "12:00:00"), 12 * 3600},
        {"an enabling acts through the name: the other timer is switched on too",
         {Named(Task(12), "Pair"), Named(Task(1), "Pair")}, {true, false}, At(Mon, "12:00:00"), 0},
        {"a task without a timer switches only the timers that exist",
         {Named(Task(1), "Lone")}, {}, At(Mon, "12:00:00"), 12 * 3600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToNextDecision(c.table, c.enabled, c.fired, c.now), c.expected) << c.what;
    }
}

// Local seconds become wall seconds one for one, except across a change of the offset
// (daylight saving time): then the wake-up is at the change, where the plan is made anew.
TEST(WallSecondsFor, WakesAtAChangeOfTheLocalOffset) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    struct Case {
        const char* what;
        std::int64_t from;
        int localSeconds;
        int expected;
    };
    const Case cases[] = {
        {"summer, no change", 1780308000, 5 * 3600, 5 * 3600},
        {"nothing to wait for", 1780308000, 0, 0},
        // 00:30 CET, 3.5 hours of local time to 04:00; the clocks go forward at 01:00 UTC.
        {"spring forward on the way: wake at the change", 1774740600, 3 * 3600 + 1800, 1800 + 3600},
        {"spring forward after the target", 1774740600, 1800, 1800},
        // 02:30 CEST, an hour of local time; the clocks go back at 01:00 UTC.
        {"fall back on the way: wake at the change", 1792888200, 3600, 1800},
    };
    for (const auto& c : cases) EXPECT_EQ(WallSecondsFor(c.from, c.localSeconds), c.expected) << c.what;
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace plandrel
