#pragma once
// Whether a program path can stand in a unit file exactly as it is. A unit file is read
// line by line and only in UTF-8: a line break in the path would end ExecStart and start a
// directive of the path's choosing, and other control characters or broken UTF-8 are
// either rejected or read as something else. Such a path is refused, never mended.

#include <filesystem>
#include <optional>
#include <string>

namespace plandrel {

// nullopt when `executable` is usable, else why not (German, for the journal).
std::optional<std::string> UnitPathRefusal(const std::filesystem::path& executable);

}  // namespace plandrel
