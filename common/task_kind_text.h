#pragma once
// The word the task list uses for a task's kind ("Standard Task", ..., "Log Datei senden").

#include <string>

#include "common/string_table.h"

namespace plandrel {

// `texts` is the configuration program's table; an unknown kind gives its number.
std::string TaskKindText(int type, const StringTable<ConfigText>& texts);

}  // namespace plandrel
