#include "service/task_lookup.h"

#include <cstdint>

namespace plandrel {

namespace {
// The last record named `name`, or nullptr.
const TaskRecord* LastNamed(const TaskTable& table, const std::string& name) {
    const TaskRecord* found = nullptr;
    for (const auto& record : table)
        if (record.Name == name) found = &record;
    return found;
}
}  // namespace

std::string Get_TaskPath(const TaskTable& table, const std::string& sAppAlias) {
    const auto* record = LastNamed(table, sAppAlias);
    return record ? record->Exe : std::string{};
}

std::string Get_TaskParam(const TaskTable& table, const std::string& sAppAlias) {
    const auto* record = LastNamed(table, sAppAlias);
    return record ? record->Param : std::string{};
}

std::int16_t Get_TaskType(const TaskTable& table, const std::string& sAppAlias) {
    const auto* record = LastNamed(table, sAppAlias);
    if (!record) return 0;
    // Stored 32 bits wide, handed out as 16 bits. A value beyond 16 bits must stay an
    // unknown type of its sign, never wrap round into a valid one (65536 is not 0).
    if (record->Type > INT16_MAX) return INT16_MAX;
    if (record->Type < INT16_MIN) return INT16_MIN;
    return static_cast<std::int16_t>(record->Type);
}

bool Get_TaskVisible(const TaskTable& table, const std::string& sAppAlias) {
    const auto* record = LastNamed(table, sAppAlias);
    return record ? record->Visible : false;
}

bool Get_TaskNoOverlap(const TaskTable& table, const std::string& sAppAlias) {
    const auto* record = LastNamed(table, sAppAlias);
    return record ? record->NoOverlap : false;
}

}  // namespace plandrel
