#include "service/control/scheduled_status.h"

#include "common/next_decision.h"
#include "common/schedule.h"
#include "common/schedule_preview.h"
#include "common/shared_text.h"
#include "common/shown_name.h"
#include "common/string_table.h"
#include "common/task_kind_text.h"

namespace plandrel {

TaskStatus ScheduledStatus(const ConfigTask& task, std::optional<std::time_t> nextRun) {
    const auto& texts = SharedStrings();
    TaskStatus status;
    status.name = ShownName(task.name);
    status.kind = TaskKindText(task.type, texts);
    status.schedule = ScheduleSummary(task, texts);
    if (nextRun) status.nextRun = IsoLocalTime(*nextRun);
    return status;
}

}  // namespace plandrel
