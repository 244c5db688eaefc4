/*
 * Finds the program's folder through /proc/self/exe, or takes the current directory if that link
 * cannot be read.
 */
#include "common/program_dir.h"

#include <system_error>

namespace plandrel {

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return exe.parent_path();
}

}  // namespace plandrel
