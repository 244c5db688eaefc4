#pragma once
// Where an installation keeps its files. A portable installation (the default build) keeps
// all of them beside the programs, so a copied build/bin works anywhere. A distribution
// build names fixed folders instead (config in /etc, the log in /var/log, ...); those are
// settings of the build (CMake cache variables), never read from the environment, so the
// service, the configuration program and the installer always agree.
//
// Each function takes the program directory (see ProgramDirectory) and returns it
// unchanged when the build names no folder of its own.

#include <filesystem>

namespace plandrel {

// config.xml, ssh_transport.conf and plandrel.passphrase.
std::filesystem::path ConfigDirectory(const std::filesystem::path& programDir);
// log.xml and its lock.
std::filesystem::path LogDirectory(const std::filesystem::path& programDir);
// What the service keeps between runs.
std::filesystem::path StateDirectory(const std::filesystem::path& programDir);
// What lives only while the service runs (its control socket).
std::filesystem::path RuntimeDirectory(const std::filesystem::path& programDir);
// Where the service writes its metrics for node_exporter (plandrel.prom); empty when the
// build names none: a portable installation writes metrics only when told where.
std::filesystem::path MetricsDirectory();

// True for a distribution build: it names at least one folder of its own.
bool NamesOwnFolders();

}  // namespace plandrel
