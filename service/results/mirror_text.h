#pragma once
// Texts for the stderr/journal mirror of log entries: one entry, one line. Control
// characters (line breaks, tabs, escape sequences) in task names and messages become
// visible escapes, and so does the backslash, so that an escape cannot be faked.

#include <string>
#include <string_view>

namespace plandrel {

std::string EscapeForJournal(std::string_view text);

}  // namespace plandrel
