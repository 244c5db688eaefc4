/*
 * Turns a task's status into display text in two steps: LineOfStatus converts the values once, and
 * the text functions return an empty string for whatever is unknown.
 */
#include "config_app/task_page/task_health_line.h"

#include <QDateTime>

#include "common/control_protocol.h"
#include "common/string_table.h"
#include "common/task_health.h"
#include "resources/config_text.h"
#include "resources/service_entry_results.h"

namespace plandrel {

bool TaskHealthLine::failed() const { return IsFailedResult(lastResult); }

TaskHealthLine LineOfStatus(const TaskStatus& status) {
    TaskHealthLine line;
    if (status.lastStart) {
        // With local time at UTC+1, "2026-12-16T08:10:00Z" becomes "16.12.2026 09:10:00"; a text
        // that does not parse is shown unchanged.
        const QDateTime when = QDateTime::fromString(QString::fromStdString(*status.lastStart), Qt::ISODate);
        line.lastStart = when.isValid() ? when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                        : QString::fromStdString(*status.lastStart);
    }
    line.lastResult = status.lastResult;
    line.pid = status.pid;
    return line;
}

QString LastStartText(const TaskHealthLine& line) {
    if (line.lastStart.isEmpty()) return {};
    return ConfigStrings().qtext(ConfigText::LastStartShown).arg(line.lastStart);
}

QString OutcomeText(const TaskHealthLine& line) {
    // Tested first, so a running task shows its pid even when a result is also known.
    if (line.pid) return ConfigStrings().qtext(ConfigText::RunningWithPid).arg(*line.pid);
    if (!line.lastResult) return {};
    return ConfigStrings().qtext(ConfigText::LastResultShown).arg(QString::fromStdString(ResultWords(line.lastResult)));
}

}  // namespace plandrel
