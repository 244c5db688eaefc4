#pragma once
#include <filesystem>

namespace plandrel {

// The folder of the running program file (from /proc/self/exe). config.xml and log.xml
// live there, never in the current directory. Only main() calls this; everything below
// it takes the folder as a parameter.
std::filesystem::path ProgramDirectory();

}  // namespace plandrel
