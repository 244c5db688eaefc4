#pragma once
// Puts plandrel.prom in place whole: node_exporter reads the folder at any moment and must
// never meet half a file. The text goes to a temporary file in the same folder (a name not
// ending in ".prom", which the collector would read) and is renamed over the old one.
//
// The file is always mode 0644, whatever the umask: node_exporter reads it as its own
// account and publishes it over HTTP anyway. No symbolic link is followed, neither for the
// folder nor for the file: in a folder another account can write to, a link put there
// would otherwise have the service write, as root, wherever it points.

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace plandrel {

inline constexpr const char* kMetricsFileName = "plandrel.prom";

Result<> WriteMetricsFile(const std::filesystem::path& folder, std::string_view text);

// Makes `folder` and the folders above it that are missing, each mode 0755 whatever the
// umask (the unit's is 0027): node_exporter's account must get through to the file. An
// existing folder is left as it is.
Result<> MakeMetricsFolder(const std::filesystem::path& folder);

}  // namespace plandrel
