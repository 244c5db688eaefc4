#pragma once
// The lookups by task name. Names compare exactly; with duplicate names the last record
// wins. An unknown name gives "", "", type 0 (a Standard task) and not visible.
//
// The table forms walk the whole table; a running service asks its TaskIndex for the
// record once and uses the record forms.

#include <cstdint>
#include <string>

#include "common/config_model.h"

namespace plandrel {

// The last record named `name`, or nullptr (walks the table).
const ConfigTask* LastNamed(const TaskTable& table, const std::string& name);

// The answers for a record found by name; nullptr stands for an unknown name.
std::string Get_TaskPath(const ConfigTask* record);
std::string Get_TaskParam(const ConfigTask* record);
std::int16_t Get_TaskType(const ConfigTask* record);
bool Get_TaskVisible(const ConfigTask* record);
bool Get_TaskNoOverlap(const ConfigTask* record);

std::string Get_TaskPath(const TaskTable& table, const std::string& sAppAlias);
std::string Get_TaskParam(const TaskTable& table, const std::string& sAppAlias);
std::int16_t Get_TaskType(const TaskTable& table, const std::string& sAppAlias);
bool Get_TaskVisible(const TaskTable& table, const std::string& sAppAlias);

}  // namespace plandrel
