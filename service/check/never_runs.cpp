#include "service/check/never_runs.h"

#include "common/schedule_preview.h"
#include "common/string_table.h"
#include "common/task_kinds.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

// The schedule repeats every week: a task that does not start within eight days from any
// moment never starts. Midnight of a fixed day keeps the answer the same on every run.
constexpr int kWeekAndADay = 8;

bool KnownKind(std::int32_t type) { return type >= TaskStandard && type <= TaskSendLog; }

// The flags the evaluation acts on, each with or without the day bit.
bool ActingFlag(std::int32_t flag) {
    switch (flag & ~FlagDays) {
    case FlagInterval:
    case FlagStart:
    case FlagInterval | FlagStart:
    case FlagInterval | FlagStart | FlagStop: return true;
    default: return false;
    }
}

bool EmptyWindow(const ConfigTask& record) {
    return record.hasStop() && record.start.hour == record.stop.hour && record.start.min == record.stop.min &&
           record.start.sec == record.stop.sec;
}

}  // namespace

std::optional<std::string> NeverRunsReason(const ConfigTask& record) {
    const auto& strings = ServiceStrings();
    if (!KnownKind(record.type))
        return FillPlaceholders(strings.text(ServiceText::NeverRunsUnknownKind), {record.name, std::to_string(record.type)});
    if (NextRun(record, MakeMoment(0, 0, 0, 0), kWeekAndADay)) return std::nullopt;
    if (!ActingFlag(record.flag))
        return FillPlaceholders(strings.text(ServiceText::NeverRunsFlag), {record.name, std::to_string(record.flag)});
    if (EmptyWindow(record)) return FillPlaceholders(strings.text(ServiceText::NeverRunsEmptyWindow), {record.name});
    return FillPlaceholders(strings.text(ServiceText::NeverRunsSchedule), {record.name});
}

}  // namespace plandrel
