#pragma once
// What the outcomes alone tell of each task: how many runs ended how and the last program's
// exit. Kept by task name across reloads, so a counter only ever grows for as long as the
// service runs; at a service start the counters begin at 0 again, as counters do. The times
// of the last success and failure are the service host's, which remembers them across
// restarts.

#include <string>
#include <unordered_map>

#include "common/task_outcome.h"
#include "service/metrics/metric_facts.h"

namespace plandrel {

struct TaskTally {
    OutcomeCounts runs{};
    std::optional<int> lastExitStatus;
};

class OutcomeTally {
public:
    void Note(const TaskOutcome& outcome);
    // By the task's name as --list shows it (as the task statuses have it); null for a task
    // that has had no outcome yet.
    const TaskTally* Find(const std::string& shownName) const;

private:
    std::unordered_map<std::string, TaskTally> tasks_;
};

}  // namespace plandrel
