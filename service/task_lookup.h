#pragma once
// The lookups by task name. Names compare exactly; the whole table is walked and every
// match overwrites the result, so with duplicate names the last record wins. An unknown
// name gives "", "", type 0 (a Standard task) and not visible.

#include <cstdint>
#include <string>

#include "common/task_record.h"

namespace plandrel {

std::string Get_TaskPath(const TaskTable& table, const std::string& sAppAlias);
std::string Get_TaskParam(const TaskTable& table, const std::string& sAppAlias);
std::int16_t Get_TaskType(const TaskTable& table, const std::string& sAppAlias);
bool Get_TaskVisible(const TaskTable& table, const std::string& sAppAlias);
bool Get_TaskNoOverlap(const TaskTable& table, const std::string& sAppAlias);

}  // namespace plandrel
