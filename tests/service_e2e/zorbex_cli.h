#pragma once
// "zorbex <arguments>" from an install folder, its exit status and output.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/temp_dir.h"

namespace plandrel::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// `arguments` are already quoted for the shell; the output passes through files in `work`.
inline CliResult RunZorbex(const std::filesystem::path& install, const std::string& arguments, const TempDir& work) {
    const auto out = work / "cli-out.txt";
    const auto err = work / "cli-err.txt";
    const std::string command = (install / "zorbex").string() + " " + arguments + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

}  // namespace plandrel::testing
