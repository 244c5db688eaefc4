#pragma once
// A zorbex of this program directory that runs without systemd (started by hand, by a
// script, in a container): the service panel shows it as running instead of "inaktiv",
// and the start button does not start a second one on the same files.

#include <filesystem>

namespace plandrel {

// The pid file a zorbex started by a script may leave in its program directory; it names
// the service's process.
inline constexpr const char* kServicePidFileName = "zorbex.pid";

// True when the control socket (in the runtime folder) accepts a connection, or the pid
// file names a living process whose program is called zorbex.
bool ServiceRunsInDirectory(const std::filesystem::path& programDir);

}  // namespace plandrel
