#pragma once
// The lines only the packaged unit carries. They follow the install locations of the build:
// systemd makes (and hands to the service account) the folders below /run, /var/lib and
// /var/log, and the unit waits for a config.xml in the configuration folder.

#include <filesystem>
#include <string>

#include "platform/accounts/service_folder_access.h"

namespace plandrel {

// [Unit] lines: the man pages, "ConditionPathExists=<config folder>/config.xml".
std::string PackageUnitConditionLines(const std::filesystem::path& executable);
// [Service] lines: RuntimeDirectory=, StateDirectory=, LogsDirectory= for each location
// of the build that lies below the folder systemd manages for that kind.
std::string PackageUnitServiceLines(const std::filesystem::path& executable);

// The folders a service account needs: the configuration folder to read, and those of the
// log, state and runtime folders it writes that systemd does not hand to it at each start
// (the packaged unit's *Directory= folders are the account's once it starts). Each once.
ServiceFolders AccountServiceFolders(const std::filesystem::path& programDir);

}  // namespace plandrel
