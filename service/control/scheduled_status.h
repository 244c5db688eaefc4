#pragma once
// What the task list alone tells of a task, in the words `zorbex --list` shows: name, kind,
// schedule and next run. The running service adds what it knows of the runs.

#include <ctime>
#include <optional>

#include "common/clock.h"
#include "common/config_model.h"
#include "common/control_protocol.h"

namespace plandrel {

// `nextRun`: when the task next runs, from the running service's plan or, without one,
// UnplannedNextRun (common/next_decision.h).
TaskStatus ScheduledStatus(const ConfigTask& task, std::optional<std::time_t> nextRun);

}  // namespace plandrel
