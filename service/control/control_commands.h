#pragma once
// "zorbex --list [--json]" and "zorbex --run NAME": the command line's side of the
// control socket. Exit statuses: 0 done; 3 no service runs (as systemctl status does for
// an inactive unit); 4 no task of that name; 77 the caller may not control the service.

#include <cstdio>
#include <filesystem>

#include "common/clock.h"

namespace plandrel {

inline constexpr int kExitNoService = 3;
inline constexpr int kExitNoSuchTask = 4;
inline constexpr int kExitNotAllowed = 77;

struct ControlCommandSetup {
    std::filesystem::path socketPath;
    std::filesystem::path configFile;  // for the schedule when no service answers
    const Clock* clock = nullptr;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

int ListTasks(const ControlCommandSetup& setup, bool json);
int RunTaskNow(const ControlCommandSetup& setup, const std::string& name);
// --help and --version.
void PrintUsage(std::FILE* out);

}  // namespace plandrel
