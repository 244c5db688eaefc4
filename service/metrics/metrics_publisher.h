#pragma once
// The service's metrics for node_exporter's textfile collector: plandrel.prom in the
// metrics folder, rewritten within a second of a change (a start, an outcome, a reload)
// and never otherwise.
//
// The per-task facts the service host owns (next run, last start, last success and failure,
// running program) come from its task statuses, read at the moment of writing; the outcomes
// add what only they tell (runs by outcome since the service started, last exit).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/control_protocol.h"
#include "common/task_outcome.h"
#include "service/metrics/metric_facts.h"
#include "service/metrics/outcome_tally.h"
#include "service/metrics/write_throttle.h"

namespace plandrel {

struct MetricsSetup {
    std::filesystem::path folder;
    std::function<std::vector<TaskStatus>()> statuses;
    std::function<SteadyTime()> steadyNow = [] { return std::chrono::steady_clock::now(); };
    // A write that failed after one that did not (or the first): told once, not every second.
    std::function<void(const std::string&)> reportFailure;
};

class MetricsPublisher {
public:
    explicit MetricsPublisher(MetricsSetup setup);

    // Every run outcome passes here, from one place.
    void Note(const TaskOutcome& outcome);
    void Started(std::time_t at);
    // Next runs moved without a run (a task's window opened or closed).
    void NextRunsMoved();
    void Reloaded();
    void NoteUnwrittenLogEntry();
    void NoteFailedMail();

    // The service stops: a change not written yet is written now, so the file ends with the
    // runs the stop ended.
    void Flush() { throttle_.Flush(); }

    // What a write puts into the file now.
    std::string Text() const;
    bool WritePending() const { return throttle_.Armed(); }

private:
    std::vector<TaskStatus> Statuses() const;
    std::string Render(std::vector<TaskStatus> statuses) const;
    void Write();

    MetricsSetup setup_;
    ServiceMetricFacts service_;
    OutcomeTally tally_;
    WriteThrottle throttle_;
    bool failing_ = false;
};

}  // namespace plandrel
