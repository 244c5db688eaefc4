#pragma once
// zorbex.state: each task's last start, kept across service runs so that a start time
// missed while the service was down can be made up. One line per task, "<seconds since
// 1970> <name>", replaced as a whole (never half written).

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/config_model.h"

namespace plandrel {

inline constexpr const char* kStateFileName = "zorbex.state";

using StartState = std::map<std::string, std::time_t>;

// A missing or unreadable file is an empty state; lines that do not parse are skipped. A
// symbolic link in the file's place is neither read through nor replaced.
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
