/*
 * Gathers counts as events arrive and joins them with the host's task statuses when the text is
 * made. Each event method changes its count, if it has one, and then tells the throttle, whose
 * callback is Write. Write and Text share Statuses and Render, so both show the same facts.
 */
#include "service/metrics/metrics_publisher.h"

#include "service/metrics/metrics_file.h"
#include "service/metrics/metrics_text.h"

namespace plandrel {

namespace {

std::optional<std::time_t> TimeOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return TimeOfIsoText(*text);
}

}  // namespace

// The clock is taken from setup_, not from the parameter, which has been moved from by then; this
// needs setup_ declared before throttle_. The callback keeps `this`, so the object must stay at
// its address.
MetricsPublisher::MetricsPublisher(MetricsSetup setup)
    : setup_(std::move(setup)), throttle_(setup_.steadyNow, [this] { Write(); }) {}

void MetricsPublisher::Note(const TaskOutcome& outcome) {
    tally_.Note(outcome);
    throttle_.Changed();
}

void MetricsPublisher::Started(std::time_t at) {
    service_.startTime = at;
    throttle_.Changed();
}

void MetricsPublisher::NextRunsMoved() { throttle_.Changed(); }

void MetricsPublisher::Reloaded() {
    ++service_.reloads;
    throttle_.Changed();
}

void MetricsPublisher::NoteUnwrittenLogEntry() {
    ++service_.unwrittenLogEntries;
    throttle_.Changed();
}

void MetricsPublisher::NoteFailedMail() {
    ++service_.failedMails;
    throttle_.Changed();
}

std::vector<TaskStatus> MetricsPublisher::Statuses() const {
    return setup_.statuses ? setup_.statuses() : std::vector<TaskStatus>{};
}

std::string MetricsPublisher::Text() const { return Render(Statuses()); }

std::string MetricsPublisher::Render(std::vector<TaskStatus> statuses) const {
    std::vector<TaskMetricFacts> tasks;
    tasks.reserve(statuses.size());
    for (TaskStatus& status : statuses) {
        TaskMetricFacts facts;
        facts.lastStart = TimeOf(status.lastStart);
        facts.nextRun = TimeOf(status.nextRun);
        facts.lastSuccess = TimeOf(status.lastSuccess);
        facts.lastFailure = TimeOf(status.lastFailure);
        facts.running = status.pid.has_value();
        // A task without a tally keeps zero runs and no exit status.
        if (const TaskTally* tally = tally_.Find(status.name)) {
            facts.runs = tally->runs;
            facts.lastExitStatus = tally->lastExitStatus;
        }
        // Moved only now, as the tally lookup above still needs the name.
        facts.task = std::move(status.name);  // already as --list shows it
        tasks.push_back(std::move(facts));
    }
    return RenderMetrics(service_, tasks);
}

void MetricsPublisher::Write() {
    // A host without a task list (it stops) has nothing to show: the file keeps the tasks it
    // last had, whose next runs then fall behind, as a stopped service's should.
    std::vector<TaskStatus> statuses = Statuses();
    if (statuses.empty()) return;
    const Result<> written = WriteMetricsFile(setup_.folder, Render(std::move(statuses)));
    // Told only on the change to failing: of the writes failed, failed, good, failed, the first
    // and the last are reported.
    if (!written.ok() && !failing_ && setup_.reportFailure) setup_.reportFailure(written.error());
    failing_ = !written.ok();
}

}  // namespace plandrel
