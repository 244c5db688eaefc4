#pragma once
// What the task list alone tells of a task, in the words `zorbex --list` shows: name, kind,
// schedule and next run. The running service adds what it knows of the runs.

#include <ctime>
#include <optional>

#include "common/clock.h"
#include "common/config_model.h"
#include "common/control_protocol.h"

namespace plandrel {

// `nextRun`: the start a counting timer already knows; without it the schedule tells.
TaskStatus ScheduledStatus(const ConfigTask& task, const LocalMoment& now,
                           std::optional<std::time_t> nextRun = std::nullopt);

}  // namespace plandrel
