#pragma once
// What the outcomes alone tell of each task: how many runs ended how, the last success and
// failure, the last program's exit. Kept by task name across reloads, so a counter only ever grows
// for as long as the service runs.

#include <string>
#include <unordered_map>

#include "common/task_outcome.h"
#include "service/metrics/metric_facts.h"

namespace plandrel {

struct TaskTally {
    OutcomeCounts runs{};
    std::optional<std::time_t> lastSuccess;
    std::optional<std::time_t> lastFailure;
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
