#pragma once
// A zorbex of this program directory that runs without systemd (started by hand, by a
// script, in a container): the service panel shows it as running instead of "inaktiv",
// and the start button does not start a second one on the same files.

#include <filesystem>

namespace plandrel {

// True when the control socket (in the runtime folder) accepts a connection, or a process
// holds the service's lock there (see service_instance_lock.h); the pid written in the
// lock file alone counts for nothing.
bool ServiceRunsInDirectory(const std::filesystem::path& programDir);

}  // namespace plandrel
