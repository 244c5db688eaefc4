#pragma once
// "zorbex --list [--json]" and "zorbex --run NAME [--wait]": the command line's side of
// the control socket. Exit statuses: 0 done (for --run: the program started or the action
// accepted; with --wait: the run ended well); 1 the task did not run as asked (its entry's
// text, or the verdict, is on standard error); 3 no service runs (as systemctl status does
// for an inactive unit); 4 no task of that name; 77 the caller may not control the
// service.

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
// `wait`: until the run has ended, the verdict on standard error.
int RunTaskNow(const ControlCommandSetup& setup, const std::string& name, bool wait = false);
// --help and --version.
void PrintUsage(std::FILE* out);

}  // namespace plandrel
