#pragma once
// One line of a task's output into the journal, with the field PLANDREL_TASK=<task>, so
// that `journalctl PLANDREL_TASK=<task>` shows what that task wrote.

#include <string_view>

namespace plandrel {

// False when no journal took the line.
bool SendTaskOutputLine(std::string_view task, std::string_view line);

}  // namespace plandrel
