#pragma once
// What the task list alone tells of a task, in the words `zorbex --list` shows: name, kind,
// schedule and next run. The running service adds what it knows of the runs.

#include <ctime>
#include <optional>

#include "common/clock.h"
#include "common/config_model.h"
#include "common/control_protocol.h"

namespace plandrel {

// `nextRun`: when the task next runs, from the running service's plan or UnplannedNextRun.
TaskStatus ScheduledStatus(const ConfigTask& task, std::optional<std::time_t> nextRun);

// The next run without a service: a start-time task's next start as a service started at
// `now` would plan it. An interval counts from the service's start, so without one it has
// no time to show.
std::optional<std::time_t> UnplannedNextRun(const ConfigTask& task, const LocalMoment& now);

}  // namespace plandrel
