#pragma once
// The lines only the packaged unit carries. They follow the install locations of the build:
// systemd makes (and hands to the service account) the folders below /run, /var/lib and
// /var/log, and the unit waits for a config.xml in the configuration folder.

#include <filesystem>
#include <string>

namespace plandrel {

// [Unit] lines: the man pages, "ConditionPathExists=<config folder>/config.xml".
std::string PackageUnitConditionLines(const std::filesystem::path& executable);
// [Service] lines: RuntimeDirectory=, StateDirectory=, LogsDirectory= for each location
// of the build that lies below the folder systemd manages for that kind.
std::string PackageUnitServiceLines(const std::filesystem::path& executable);

}  // namespace plandrel
