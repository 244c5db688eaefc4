#include "platform/systemd/package_unit_lines.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/config_names.h"
#include "common/install_locations.h"

namespace plandrel {

namespace {

// The part of `location` below `root`, as systemd's *Directory= settings take it; nothing
// when the location lies elsewhere (a portable build keeps them beside the program).
std::optional<std::string> Below(const std::filesystem::path& location, const std::filesystem::path& root) {
    const auto relative = location.lexically_normal().lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    return relative.string();
}

std::string Line(const char* setting, const std::optional<std::string>& value) {
    return value ? std::string(setting) + "=" + *value + "\n" : std::string();
}

}  // namespace

std::string PackageUnitConditionLines(const std::filesystem::path& executable) {
    const auto config = ConfigDirectory(executable.parent_path()) / config_names::kFileName;
    return "Documentation=man:zorbex(8) man:plandrel-config.xml(5)\n"
           "ConditionPathExists=" + config.string() + "\n";
}

std::string PackageUnitServiceLines(const std::filesystem::path& executable) {
    const auto programDir = executable.parent_path();
    return Line("RuntimeDirectory", Below(RuntimeDirectory(programDir), "/run")) +
           Line("StateDirectory", Below(StateDirectory(programDir), "/var/lib")) +
           Line("LogsDirectory", Below(LogDirectory(programDir), "/var/log"));
}

ServiceFolders AccountServiceFolders(const std::filesystem::path& programDir) {
    ServiceFolders folders{ConfigDirectory(programDir), {}};
    const std::pair<std::filesystem::path, const char*> written[] = {
        {LogDirectory(programDir), "/var/log"},
        {StateDirectory(programDir), "/var/lib"},
        {RuntimeDirectory(programDir), "/run"},
    };
    for (const auto& [folder, managedRoot] : written) {
        if (NamesOwnFolders() && Below(folder, managedRoot)) continue;
        if (std::find(folders.written.begin(), folders.written.end(), folder) == folders.written.end())
            folders.written.push_back(folder);
    }
    return folders;
}

}  // namespace plandrel
