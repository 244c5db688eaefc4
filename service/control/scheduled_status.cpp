/*
 * Builds one task's status from its configuration record and the shared texts, without asking
 * whether the task is running.
 */
#include "service/control/scheduled_status.h"

#include "common/schedule_preview.h"
#include "common/shared_text.h"
#include "common/shown_name.h"
#include "common/string_table.h"
#include "common/task_kind_text.h"

namespace plandrel {

TaskStatus ScheduledStatus(const ConfigTask& task, const LocalMoment& now, std::optional<std::time_t> nextRun) {
    const auto& texts = SharedStrings();
    TaskStatus status;
    status.name = ShownName(task.name);
    status.kind = TaskKindText(task.type, texts);
    status.schedule = ScheduleSummary(task, texts);
    // A start handed in wins over the computed one; when neither exists, status.nextRun keeps its
    // default.
    if (nextRun)
        status.nextRun = IsoLocalTime(*nextRun);
    else if (const auto next = NextRun(task, now))
        status.nextRun = IsoLocalTime(TimeOfMoment(*next));
    return status;
}

}  // namespace plandrel
