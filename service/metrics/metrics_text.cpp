/*
 * Turns the service's and the tasks' facts into the whole metrics text. The per-task families come
 * first, then the service's own, all appended to one ExpositionText. Label sets are rendered once,
 * when TaskFamilies is built, and each family then takes slices of that text by task index. A
 * family's heading is followed by all its samples before the next begins, so the order of the
 * calls is the order in the text.
 */
#include "service/metrics/metrics_text.h"

#include <algorithm>
#include <optional>

#include "service/metrics/exposition_format.h"

namespace plandrel {

namespace {

std::optional<std::int64_t> Stamp(const std::optional<std::time_t>& when) {
    if (!when) return std::nullopt;
    return static_cast<std::int64_t>(*when);
}

// Renders the tasks' label sets once for all the per-task families.
class TaskFamilies {
public:
    // Keeps references to both arguments, so they must outlive this object, and the task list must
    // not change: its indexes are also those of labelEnds_.
    TaskFamilies(ExpositionText& out, const std::vector<TaskMetricFacts>& tasks) : out_(out), tasks_(tasks) {
        // All in one text, not a string each: one allocation instead of a thousand.
        labelEnds_.reserve(tasks.size());
        for (const TaskMetricFacts& task : tasks) {
            AppendLabelSet(labels_, {{"task", task.task}});
            labelEnds_.push_back(labels_.size());
        }
    }

    // `value` gives a task's number, or nullopt for a task that gets no line in this family. It is
    // called again after the check for any value, so it must give the same answer both times.
    template <class Value>
    void Gauge(std::string_view name, std::string_view help, Value value) {
        // Checked before Family, because a heading once appended is not taken back.
        const bool any = std::any_of(tasks_.begin(), tasks_.end(), [&](const TaskMetricFacts& t) { return value(t).has_value(); });
        if (!any) return;
        out_.Family(name, help, MetricType::Gauge);
        for (std::size_t i = 0; i < tasks_.size(); ++i)
            if (const std::optional<std::int64_t> v = value(tasks_[i])) out_.Sample(name, Labels(i), *v);
    }

    // Every outcome word for every task, zero or not, so that increase() sees a first run.
    void RunCounters() {
        if (tasks_.empty()) return;
        constexpr std::string_view kName = "plandrel_task_runs_total";
        out_.Family(kName, "Runs of the task by outcome.", MetricType::Counter);
        // The second half of each label set, made once per outcome and used for all tasks. The
        // outcome words go in unescaped, so they must hold no quote, backslash or line break.
        std::string results[std::size(kAllOutcomeKinds)];
        for (std::size_t k = 0; k < std::size(kAllOutcomeKinds); ++k)
            results[k] = ",result=\"" + std::string(OutcomeWord(kAllOutcomeKinds[k])) + "\"}";
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            // {task="..."} with the result put before its closing brace.
            const std::string_view labels = Labels(i);
            // Cuts the closing brace, which the result part brings back: {task="a" and
            // ,result="x"} join to {task="a",result="x"}.
            const std::string_view task = labels.substr(0, labels.size() - 1);
            // The counts in `runs` are in the order of kAllOutcomeKinds, so k picks both the word
            // and its count.
            for (std::size_t k = 0; k < std::size(kAllOutcomeKinds); ++k)
                out_.Sample(kName, task, results[k], static_cast<std::int64_t>(tasks_[i].runs[k]));
        }
    }

private:
    // A task's slice runs from the end of the one before it to its own end. For tasks a and bc the
    // sets are 10 and 11 characters long, the ends 10 and 21, and task 1 gets 11 characters from
    // position 10. The view points into labels_, which is not changed after the constructor.
    std::string_view Labels(std::size_t task) const {
        const std::size_t begin = task == 0 ? 0 : labelEnds_[task - 1];
        return std::string_view(labels_).substr(begin, labelEnds_[task] - begin);
    }

    ExpositionText& out_;
    const std::vector<TaskMetricFacts>& tasks_;
    std::string labels_;
    std::vector<std::size_t> labelEnds_;
};

// A family with one sample and no labels; unlike the per-task gauges it is written even when the
// value is 0.
void Single(ExpositionText& out, std::string_view name, std::string_view help, MetricType type, std::int64_t value) {
    out.Family(name, help, type);
    out.Sample(name, {}, value);
}

}  // namespace

std::string RenderMetrics(const ServiceMetricFacts& service, const std::vector<TaskMetricFacts>& tasks) {
    // Some 800 bytes a task with all its series, most of them the run counters; room for
    // more, so that the text is not moved to a larger buffer on the way.
    ExpositionText out(2048 + tasks.size() * 1024);
    // Renders the label sets at once but adds nothing to `out` yet.
    TaskFamilies perTask(out, tasks);
    perTask.Gauge("plandrel_task_last_start_timestamp_seconds", "Unix time of the task's last start.",
                  [](const TaskMetricFacts& t) { return Stamp(t.lastStart); });
    perTask.Gauge("plandrel_task_last_success_timestamp_seconds", "Unix time of the task's last successful run.",
                  [](const TaskMetricFacts& t) { return Stamp(t.lastSuccess); });
    perTask.Gauge("plandrel_task_last_failure_timestamp_seconds",
                  "Unix time of the task's last run that failed, was ended by a signal or could not start.",
                  [](const TaskMetricFacts& t) { return Stamp(t.lastFailure); });
    perTask.Gauge("plandrel_task_next_run_timestamp_seconds", "Unix time of the task's next start.",
                  [](const TaskMetricFacts& t) { return Stamp(t.nextRun); });
    perTask.Gauge("plandrel_task_last_exit_status",
                  "Exit status of the task's last program run; a signal that ended it as its negated number.",
                  [](const TaskMetricFacts& t) -> std::optional<std::int64_t> {
                      // No exit status leaves the task out of the family, so it is not mistaken
                      // for status 0.
                      if (!t.lastExitStatus) return std::nullopt;
                      return *t.lastExitStatus;
                  });
    // Has a value for every task, 0 when idle, so this family is missing only when there are no
    // tasks.
    perTask.Gauge("plandrel_task_running", "1 while a program the task started still runs.",
                  [](const TaskMetricFacts& t) { return std::optional<std::int64_t>(t.running ? 1 : 0); });
    perTask.RunCounters();
    // Sample takes a signed number, while the counts are unsigned.
    const auto count = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
    Single(out, "plandrel_service_start_time_seconds", "Unix time of the service's start.", MetricType::Gauge,
           static_cast<std::int64_t>(service.startTime));
    Single(out, "plandrel_service_reloads_total", "Reload requests since the start, refused settings included.", MetricType::Counter,
           count(service.reloads));
    Single(out, "plandrel_log_entries_unwritten_total", "Log entries that could not be written to log.xml.",
           MetricType::Counter, count(service.unwrittenLogEntries));
    Single(out, "plandrel_mails_failed_total", "Alert and log mails that could not be sent.", MetricType::Counter,
           count(service.failedMails));
    return out.take();
}

}  // namespace plandrel
