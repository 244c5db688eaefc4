#pragma once
// The log, its temporaries and zorbex.state are read and written as the files they are,
// never through a symbolic link put in their place: in a folder others can write to, a
// link from log.xml to a root-only file would otherwise have that file mailed as the log,
// or an entry appended into it.

#include <filesystem>
#include <optional>
#include <string>

namespace plandrel {

// Reads the whole of `file` itself (O_NOFOLLOW) into `out`; 0, or the errno of the step
// that failed (ELOOP for a symbolic link).
int ReadOwnFile(const std::filesystem::path& file, std::string& out);
// Reads from `fd` to its end into `out`; false on a read error.
bool ReadToEnd(int fd, std::string& out);

// The refusal when `file` is a symbolic link, for standard error and the journal; nullopt
// when it is not one (or does not exist).
std::optional<std::string> SymbolicLinkRefusal(const std::filesystem::path& file);
std::string SymbolicLinkRefusalText(const std::filesystem::path& file);

}  // namespace plandrel
