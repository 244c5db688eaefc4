#pragma once
// What the task list shows of a task's last run, after its next run: the last start and
// the last result, or the pid while it runs. The running service tells it; without one,
// log.xml does.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

namespace plandrel {

struct TaskStatus;

struct TaskHealthLine {
    // The service answered for this task: its next run is the one to show, and nothing
    // is computed here.
    bool fromService = false;
    QString nextRun;                        // the service's, as shown; empty: it will not run
    QString lastStart;                      // the time as shown; empty: no start known
    std::optional<std::string> lastResult;  // "started", "status 3", ... (common/task_health.h)
    std::optional<std::int64_t> pid;        // the run under way

    bool failed() const;
    bool operator==(const TaskHealthLine&) const = default;
};

// The service's view of a task, its times in the shown form (common/shown_time.h).
TaskHealthLine LineOfStatus(const TaskStatus& status);

// " · nächster Lauf: 16.12.2026 09:10:00", or " · läuft nicht" when there is none.
QString NextRunText(const QString& shownTime);
// " · letzter Start: 16.12.2026 09:10:00" (empty without a start).
QString LastStartText(const TaskHealthLine& line);
// " · läuft gerade (PID 42)" while it runs, else " · Ergebnis: Status 3" (empty without a result).
QString OutcomeText(const TaskHealthLine& line);

}  // namespace plandrel
