#include "service/metrics/metrics_text.h"

#include <functional>
#include <optional>

#include "service/metrics/exposition_format.h"

namespace plandrel {

namespace {

using TaskValue = std::function<std::optional<std::int64_t>(const TaskMetricFacts&)>;

MetricFamily PerTask(const std::vector<TaskMetricFacts>& tasks, std::string name, std::string help, const TaskValue& value) {
    MetricFamily family{std::move(name), std::move(help), MetricType::Gauge, {}};
    family.samples.reserve(tasks.size());
    for (const TaskMetricFacts& task : tasks)
        if (const auto v = value(task)) family.samples.push_back({{{"task", task.task}}, *v});
    return family;
}

std::optional<std::int64_t> Stamp(const std::optional<std::time_t>& when) {
    if (!when) return std::nullopt;
    return static_cast<std::int64_t>(*when);
}

MetricFamily RunCounters(const std::vector<TaskMetricFacts>& tasks) {
    MetricFamily family{"plandrel_task_runs_total", "Runs of the task by outcome.", MetricType::Counter, {}};
    family.samples.reserve(tasks.size() * std::size(kAllOutcomeKinds));
    for (const TaskMetricFacts& task : tasks)
        for (std::size_t i = 0; i < std::size(kAllOutcomeKinds); ++i)
            family.samples.push_back({{{"task", task.task}, {"result", std::string(OutcomeWord(kAllOutcomeKinds[i]))}},
                                      static_cast<std::int64_t>(task.runs[i])});
    return family;
}

MetricFamily Single(std::string name, std::string help, MetricType type, std::int64_t value) {
    return {std::move(name), std::move(help), type, {{{}, value}}};
}

}  // namespace

std::string RenderMetrics(const ServiceMetricFacts& service, const std::vector<TaskMetricFacts>& tasks) {
    const auto count = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
    return RenderExposition({
        PerTask(tasks, "plandrel_task_last_start_timestamp_seconds", "Unix time of the task's last start.",
                [](const TaskMetricFacts& t) { return Stamp(t.lastStart); }),
        PerTask(tasks, "plandrel_task_last_success_timestamp_seconds", "Unix time of the task's last successful run.",
                [](const TaskMetricFacts& t) { return Stamp(t.lastSuccess); }),
        PerTask(tasks, "plandrel_task_last_failure_timestamp_seconds",
                "Unix time of the task's last run that failed, was ended by a signal or could not start.",
                [](const TaskMetricFacts& t) { return Stamp(t.lastFailure); }),
        PerTask(tasks, "plandrel_task_next_run_timestamp_seconds", "Unix time of the task's next start.",
                [](const TaskMetricFacts& t) { return Stamp(t.nextRun); }),
        PerTask(tasks, "plandrel_task_last_exit_status",
                "Exit status of the task's last program run; a signal that ended it as its negated number.",
                [](const TaskMetricFacts& t) -> std::optional<std::int64_t> {
                    if (!t.lastExitStatus) return std::nullopt;
                    return *t.lastExitStatus;
                }),
        PerTask(tasks, "plandrel_task_running", "1 while a program the task started still runs.",
                [](const TaskMetricFacts& t) { return std::optional<std::int64_t>(t.running ? 1 : 0); }),
        RunCounters(tasks),
        Single("plandrel_service_start_time_seconds", "Unix time of the service's start.", MetricType::Gauge,
               static_cast<std::int64_t>(service.startTime)),
        Single("plandrel_service_reloads_total", "Reloads of the settings since the start.", MetricType::Counter,
               count(service.reloads)),
        Single("plandrel_log_entries_unwritten_total", "Log entries that could not be written to log.xml.",
               MetricType::Counter, count(service.unwrittenLogEntries)),
        Single("plandrel_mails_failed_total", "Alert and log mails that could not be sent.", MetricType::Counter,
               count(service.failedMails)),
    });
}

}  // namespace plandrel
