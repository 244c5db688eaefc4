#pragma once
// The lines of the load report (message 139): a file without its window state (written by
// hand, or by a script) lacks many elements of /settings/front_settings at once; they are
// named together on one line instead of one line each.

#include <string>
#include <vector>

namespace plandrel {

// `problems` as the reader describes them, the missing window-state elements joined on the
// line of the first of them when there are two or more.
std::vector<std::string> JoinMissingWindowElements(std::vector<std::string> problems);

}  // namespace plandrel
