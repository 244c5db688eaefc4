#include "service/task_lookup.h"

#include <cstdint>

namespace plandrel {

const TaskRecord* LastNamed(const TaskTable& table, const std::string& name) {
    const TaskRecord* found = nullptr;
    for (const auto& record : table)
        if (record.Name == name) found = &record;
    return found;
}

std::string Get_TaskPath(const TaskRecord* record) { return record ? record->Exe : std::string{}; }

std::string Get_TaskParam(const TaskRecord* record) { return record ? record->Param : std::string{}; }

std::int16_t Get_TaskType(const TaskRecord* record) {
    if (!record) return 0;
    // Stored 32 bits wide, handed out as 16 bits. A value beyond 16 bits must stay an
    // unknown type of its sign, never wrap round into a valid one (65536 is not 0).
    if (record->Type > INT16_MAX) return INT16_MAX;
    if (record->Type < INT16_MIN) return INT16_MIN;
    return static_cast<std::int16_t>(record->Type);
}

bool Get_TaskVisible(const TaskRecord* record) { return record ? record->Visible : false; }

std::string Get_TaskPath(const TaskTable& table, const std::string& sAppAlias) {
    return Get_TaskPath(LastNamed(table, sAppAlias));
}
std::string Get_TaskParam(const TaskTable& table, const std::string& sAppAlias) {
    return Get_TaskParam(LastNamed(table, sAppAlias));
}
std::int16_t Get_TaskType(const TaskTable& table, const std::string& sAppAlias) {
    return Get_TaskType(LastNamed(table, sAppAlias));
}
bool Get_TaskVisible(const TaskTable& table, const std::string& sAppAlias) {
    return Get_TaskVisible(LastNamed(table, sAppAlias));
}

bool Get_TaskNoOverlap(const TaskRecord* record) { return record ? record->NoOverlap : false; }

}  // namespace plandrel
