#include "service/dispatch/task_lookup.h"

#include <cstdint>

namespace plandrel {

const ConfigTask* LastNamed(const TaskTable& table, const std::string& name) {
    const ConfigTask* found = nullptr;
    for (const auto& record : table)
        if (record.name == name) found = &record;
    return found;
}

std::string Get_TaskPath(const ConfigTask* record) { return record ? record->exe : std::string{}; }

std::string Get_TaskParam(const ConfigTask* record) { return record ? record->param : std::string{}; }

std::int16_t Get_TaskType(const ConfigTask* record) {
    if (!record) return 0;
    // Stored 32 bits wide, handed out as 16 bits. A value beyond 16 bits must stay an
    // unknown type of its sign, never wrap round into a valid one (65536 is not 0).
    if (record->type > INT16_MAX) return INT16_MAX;
    if (record->type < INT16_MIN) return INT16_MIN;
    return static_cast<std::int16_t>(record->type);
}

bool Get_TaskVisible(const ConfigTask* record) { return record ? record->visible : false; }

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

bool Get_TaskNoOverlap(const ConfigTask* record) { return record ? record->noOverlap : false; }

}  // namespace plandrel
