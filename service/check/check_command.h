#pragma once
// "zorbex --check [FILE]": reads the installed config.xml, or FILE, as the service would
// load it, and prints every finding on standard error with its place (a refusal as
// "Fehler", a task that never starts as "Warnung"). Exit status 0 when the service would
// take the settings (then a short line on standard output), 1 when it would refuse them.
// The unit's reload runs it before it signals the service.

#include <cstdio>
#include <filesystem>
#include <string>

#include "service/check/settings_check.h"

namespace plandrel {

inline constexpr int kExitSettingsRefused = 1;

// What to check for the command line's FILE; empty: the installed config.xml, with the
// trust check the service makes at every start and reload.
SettingsCheckInput SettingsCheckRequest(const std::string& file);

int RunSettingsCheck(const SettingsCheckInput& input, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace plandrel
