#include "config_app/task_page/task_health_line.h"

#include "common/control_protocol.h"
#include "common/shown_time.h"
#include "common/string_table.h"
#include "common/task_health.h"
#include "resources/config_text.h"
#include "resources/service_entry_results.h"

namespace plandrel {

bool TaskHealthLine::failed() const { return IsFailedResult(lastResult); }

TaskHealthLine LineOfStatus(const TaskStatus& status) {
    const auto shown = [](const std::optional<std::string>& iso) {
        if (!iso) return QString();
        return QString::fromStdString(ShownTimeOfIso(*iso).value_or(*iso));
    };
    TaskHealthLine line;
    line.fromService = true;
    line.nextRun = shown(status.nextRun);
    line.lastStart = shown(status.lastStart);
    line.lastResult = status.lastResult;
    line.pid = status.pid;
    return line;
}

QString NextRunText(const QString& shownTime) {
    if (shownTime.isEmpty()) return ConfigStrings().qtext(ConfigText::NotRunning);
    return ConfigStrings().qtext(ConfigText::NextRunAt).arg(shownTime);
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
