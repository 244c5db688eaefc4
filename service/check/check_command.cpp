/*
 * Turns the command line's file argument into a check request, runs the check and prints the
 * outcome. Findings go to the error stream, the confirmation to the output stream, and the return
 * value is the exit status.
 */
#include "service/check/check_command.h"

#include "common/config_names.h"
#include "common/install_locations.h"
#include "common/program_dir.h"
#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

SettingsCheckInput SettingsCheckRequest(const std::string& file) {
    SettingsCheckInput input;
    input.settingsDirectory = ConfigDirectory(ProgramDirectory());
    input.checkTrust = file.empty();
    input.file = file.empty() ? input.settingsDirectory / config_names::kFileName : std::filesystem::path(file);
    return input;
}

int RunSettingsCheck(const SettingsCheckInput& input, std::FILE* out, std::FILE* err) {
    bool refused = false;
    for (const SettingsFinding& finding : CheckSettingsFile(input)) {
        // One error is enough to refuse; a file with nothing but warnings still ends with the
        // confirmation and 0.
        refused = refused || finding.kind == SettingsFinding::Kind::Error;
        std::fprintf(err, "%s\n", FindingLine(input.file, finding).c_str());
    }
    if (refused) return kExitSettingsRefused;
    std::fprintf(out, "%s\n", FillPlaceholders(ServiceStrings().text(ServiceText::CheckFileOk), {input.file.string()}).c_str());
    return 0;
}

}  // namespace plandrel
