/*
 * Chooses the folder for each kind of installation file from string literals compiled in as
 * macros. The config, log, state and runtime functions share one helper, which falls back to the
 * caller's program directory when the literal is empty; nothing is looked up at run time.
 */
#include "common/install_locations.h"

#include <string_view>

namespace plandrel {

namespace {

// Set by the build (CMake cache variables PLANDREL_*_DIR); empty means "beside the programs".
#ifndef PLANDREL_CONFIG_DIR
#define PLANDREL_CONFIG_DIR ""
#endif
#ifndef PLANDREL_LOG_DIR
#define PLANDREL_LOG_DIR ""
#endif
#ifndef PLANDREL_STATE_DIR
#define PLANDREL_STATE_DIR ""
#endif
#ifndef PLANDREL_RUNTIME_DIR
#define PLANDREL_RUNTIME_DIR ""
#endif
#ifndef PLANDREL_METRICS_DIR
#define PLANDREL_METRICS_DIR ""
#endif

std::filesystem::path SettingOr(std::string_view setting, const std::filesystem::path& programDir) {
    if (setting.empty()) return programDir;
    return std::filesystem::path(setting);
}

}  // namespace

std::filesystem::path ConfigDirectory(const std::filesystem::path& programDir) {
    return SettingOr(PLANDREL_CONFIG_DIR, programDir);
}

std::filesystem::path LogDirectory(const std::filesystem::path& programDir) {
    return SettingOr(PLANDREL_LOG_DIR, programDir);
}

std::filesystem::path StateDirectory(const std::filesystem::path& programDir) {
    return SettingOr(PLANDREL_STATE_DIR, programDir);
}

std::filesystem::path RuntimeDirectory(const std::filesystem::path& programDir) {
    return SettingOr(PLANDREL_RUNTIME_DIR, programDir);
}

// An empty setting stays an empty path here instead of falling back to the program directory.
std::filesystem::path MetricsDirectory() { return std::filesystem::path(PLANDREL_METRICS_DIR); }

// The metrics folder is left out: a build naming only that one gives false.
bool NamesOwnFolders() {
    for (const std::string_view setting : {PLANDREL_CONFIG_DIR, PLANDREL_LOG_DIR, PLANDREL_STATE_DIR, PLANDREL_RUNTIME_DIR})
        if (!setting.empty()) return true;
    return false;
}

}  // namespace plandrel
