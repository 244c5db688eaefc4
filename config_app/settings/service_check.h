#pragma once
// Settings about to be saved, read by the service itself: "zorbex --check" of the program
// folder on a private copy of the bytes, so that a save can warn before it writes a file
// the service would refuse at its next start or reload.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plandrel {

// One thing the service says of the settings; `line` (from 1) is in the checked bytes, 0
// when it is about the file as a whole.
struct ServiceFinding {
    int line = 0;
    std::string text;  // what follows the place, as the service words it
};

// The service's findings when it would refuse `bytes`; nothing when it would take them,
// and also when no service program lies in `programDirectory` or it could not be asked.
std::optional<std::vector<ServiceFinding>> ServiceRefusal(const std::filesystem::path& programDirectory,
                                                         const std::string& bytes);

// One line of the check's output about `checkedFile` ("FILE:LINE[:COL]: text"); nothing for
// any other line.
std::optional<ServiceFinding> ParseFindingLine(const std::string& line, const std::string& checkedFile);

}  // namespace plandrel
