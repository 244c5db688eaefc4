#pragma once
// What the outcomes alone tell of each task: how many runs ended how, the last success and
// the last program's exit. Kept by task name across reloads, so a counter only ever grows
// for as long as the service runs.

#include <string>
#include <unordered_map>

#include "common/task_outcome.h"
#include "service/metrics/metric_facts.h"

namespace plandrel {

struct TaskTally {
    OutcomeCounts runs{};
    std::optional<std::time_t> lastSuccess;
    std::optional<int> lastExitStatus;
};

class OutcomeTally {
public:
    void Note(const TaskOutcome& outcome);
    // Null for a task that has had no outcome yet.
    const TaskTally* Find(const std::string& task) const;

private:
    std::unordered_map<std::string, TaskTally> tasks_;
};

}  // namespace plandrel
