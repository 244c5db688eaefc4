#pragma once
// The word the task list uses for a task's kind ("Standard Task", ..., "Log Datei senden").

#include <string>

#include "common/string_table.h"
#include "common/shared_text.h"

namespace plandrel {

// An unknown kind gives its number.
std::string TaskKindText(int type, const StringTable<SharedText>& texts);

}  // namespace plandrel
