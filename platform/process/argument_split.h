#pragma once
// Splits a task's parameter text into program arguments the way a POSIX shell splits
// words, and nothing more: blanks separate words, '...' is literal, "..." groups and
// lets a backslash escape \ " $ ` and newline, a backslash outside quotes takes the next
// character literally. No variables, globs, tildes or command substitution: the text
// can never make us run something other than the task's program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plandrel {

// nullopt when a quote is left open or the text ends in a lone backslash.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text);

}  // namespace plandrel
