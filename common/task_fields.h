#pragma once
// The elements of a <task> in the order they are written, each with the member of ConfigTask
// it fills. The reader and the writer both walk this one list, so a new element is one more
// line here (and a member in ConfigTask).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/config_model.h"
#include "common/config_names.h"

namespace plandrel {

using TaskMember = std::variant<std::string ConfigTask::*, bool ConfigTask::*, std::int32_t ConfigTask::*,
                                TimeGroup ConfigTask::*, DayList ConfigTask::*>;

struct TaskField {
    std::string_view element;
    TaskMember member;
    // Missing from the file: the member keeps its default instead of being a problem (for
    // elements that files written before them do not have). Written only when the member
    // differs from its default, so that such a file is saved again as it was.
    bool optional = false;
};

inline const TaskField kTaskFields[] = {
    {config_names::kName, &ConfigTask::name},
    {config_names::kExe, &ConfigTask::exe},
    {config_names::kParam, &ConfigTask::param},
    {config_names::kVisible, &ConfigTask::visible},
    {config_names::kType, &ConfigTask::type},
    {config_names::kFlag, &ConfigTask::flag},
    {config_names::kInterval, &ConfigTask::interval},
    {config_names::kStart, &ConfigTask::start},
    {config_names::kStop, &ConfigTask::stop},
    {config_names::kDay, &ConfigTask::days},
    {config_names::kNoOverlap, &ConfigTask::noOverlap, true},
    {config_names::kCatchUp, &ConfigTask::catchUp, true},
};

}  // namespace plandrel
