#pragma once
// zorbex.state: what the service remembers of each task across reloads and restarts —
// its last start (so that a start time missed while the service was down can be made up),
// its last result and how long its last run took. Replaced as a whole (never half
// written), readable by the service's account alone.
//
// The file begins with kStateFileHeader; then one line per task:
//   <last start|-> <outcome word|-> <exit status|-> <duration|-> <last success|->
//   <last failure|-> <detail|-> <name>
// times in seconds since 1970, the detail (a signal's name, a failure's text) with bytes
// up to the blank, "%" and DEL as %XX. Older forms are still read: one that begins with
// kStateFileHeaderWithoutSuccess has the same lines without the last success and failure;
// one without a header has one "<seconds since 1970> <name>" a line, the last starts only.

#include <ctime>
#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/config_model.h"
#include "common/task_outcome.h"

namespace plandrel {

inline constexpr const char* kStateFileName = "zorbex.state";

inline constexpr const char* kStateFileHeader = "# zorbex.state 3";
inline constexpr const char* kStateFileHeaderWithoutSuccess = "# zorbex.state 2";

using StartState = std::map<std::string, std::time_t>;

// One task's last run as the service remembers it.
struct RememberedRun {
    std::optional<std::time_t> lastStart;
    std::optional<OutcomeKind> lastOutcome;  // of the last result; notes (skip, catch-up) are none
    std::optional<int> exitStatus;           // Failed (and Success) of a program
    std::string detail;                      // Signal: its name; a failure without status: the text's first line
    std::optional<std::int64_t> lastDuration;  // seconds, of the last run that ended
    // When the last run that succeeded ended, and the last that failed (an exit status
    // other than 0, a signal, a start that failed) ended or was refused.
    std::optional<std::time_t> lastSuccess = {};
    std::optional<std::time_t> lastFailure = {};

    // Takes in `outcome` of this task.
    void Take(const TaskOutcome& outcome);
    // The result as the command line and the socket's last_result name it: "started",
    // "status N", "signal NAME", a failure's text; none without one.
    std::optional<std::string> LastResult() const;
    bool operator==(const RememberedRun&) const = default;
};
using RememberedRuns = std::map<std::string, RememberedRun>;

// A missing or unreadable file is an empty state; lines that do not parse are skipped. A
// symbolic link in the file's place is neither read through nor replaced.
RememberedRuns LoadRememberedRuns(const std::filesystem::path& file);
// A new file is the owner's alone; an existing one keeps its mode up to 0640 and loses
// what is beyond.
bool SaveRememberedRuns(const std::filesystem::path& file, const RememberedRuns& runs);
// The last starts of `runs`, for the catch-up.
StartState StartsOf(const RememberedRuns& runs);

StartState LoadStartState(const std::filesystem::path& file);
bool SaveStartState(const std::filesystem::path& file, const StartState& state);

// Whether a missed start of `task` can be made up: catch-up is on and it is a start-time
// task (flag 2 or 10). Only such tasks have their starts kept.
bool MakesUpMissedStarts(const ConfigTask& task);

// The indices of the tasks to make up at a service start at `now`: those that make up
// missed starts, whose start time today has passed (on a chosen day for flag 10) and that
// have not started today. A name is made up once.
std::vector<int> TasksToCatchUp(const TaskTable& tasks, const LocalMoment& now, const StartState& state);

// The local day (days since 1970-01-01, as LocalMoment counts them) of `when`.
std::int64_t LocalDayOf(std::time_t when);

}  // namespace plandrel
