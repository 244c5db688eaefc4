#pragma once
// What the metrics file tells, as plain data: per task and for the service as a whole.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/task_outcome.h"

namespace plandrel {

// Runs counted by outcome, in the order of kAllOutcomeKinds.
using OutcomeCounts = std::array<std::uint64_t, std::size(kAllOutcomeKinds)>;

struct TaskMetricFacts {
    std::string task;  // as --list shows it
    std::optional<std::time_t> lastStart;
    std::optional<std::time_t> lastSuccess;
    std::optional<std::time_t> lastFailure;  // failed, ended by a signal, or not started
    std::optional<std::time_t> nextRun;  // none for a task that never runs
    // Of the last program that ended: its status, or the negated number of the signal that
    // ended it. None for kinds that have no exit (a reboot, a log mail).
    std::optional<int> lastExitStatus;
    bool running = false;
    OutcomeCounts runs{};
};

struct ServiceMetricFacts {
    std::time_t startTime = 0;
    std::uint64_t reloads = 0;
    std::uint64_t unwrittenLogEntries = 0;  // entries log.xml never got
    std::uint64_t failedMails = 0;
};

}  // namespace plandrel
