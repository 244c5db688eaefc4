#pragma once
#include <string>
#include <string_view>

namespace plandrel {

// `text` as one single-quoted word of a POSIX shell: whatever it holds (quotes, ;, $(...),
// newlines) reaches the command as that one word and runs nothing.
std::string QuoteForPosixShell(std::string_view text);

}  // namespace plandrel
