#pragma once
// Where every part of the service hands a run outcome once it is known; the host fans it
// out to the views (log entry, journal, health, state file, socket waiters, metrics).

#include <functional>

#include "common/task_outcome.h"

namespace plandrel {

using OutcomeSink = std::function<void(const TaskOutcome&)>;

}  // namespace plandrel
