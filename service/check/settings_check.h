#pragma once
// A settings file read exactly as the service reads it at a start or reload (the same
// loaders, the same strict rules), with the place of every problem: what the service would
// refuse is an error, a task it would load but never start is a warning. Nothing is written.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plandrel {

struct SettingsFinding {
    enum class Kind { Error, Warning };
    Kind kind = Kind::Error;
    int line = 0;    // from 1; 0: the file as a whole
    int column = 0;  // from 1; 0: not known
    std::string text;
};

struct SettingsCheckInput {
    std::filesystem::path file;
    // Where the service keeps its settings: the pass phrase of stored passwords, and the
    // files the trust check looks at.
    std::filesystem::path settingsDirectory;
    // The installed settings: also refused when others than root and this account could
    // change them, as the service refuses them.
    bool checkTrust = false;
};

// Errors in the order the service meets them (trust, the file, the task list, the mail
// settings), then the warnings. The task list and the mail settings are each read to their
// first problem, as the service reads them.
std::vector<SettingsFinding> CheckSettingsFile(const SettingsCheckInput& input);

// Only why the task list of `file` cannot be loaded; nothing when it can.
std::optional<SettingsFinding> TaskListError(const std::filesystem::path& file);

// One finding as a line: "file:line:column: Fehler: text", the place as far as it is known.
std::string FindingLine(const std::filesystem::path& file, const SettingsFinding& finding);

}  // namespace plandrel
