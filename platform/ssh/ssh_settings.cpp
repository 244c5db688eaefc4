/*
 * Reads an optional key=value file over the built-in defaults. A file that cannot be opened fails
 * the first getline, so the defaults come back unchanged; the timeouts are not read from it.
 */
#include "platform/ssh/ssh_settings.h"

#include <fstream>

namespace plandrel {

SshSettings LoadSshSettings(const std::filesystem::path& programDirectory) {
    SshSettings settings;
    std::ifstream in(programDirectory / "ssh_transport.conf");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // Only the first '=' separates, so "option=ConnectTimeout=5" keeps the value
        // "ConnectTimeout=5".
        std::string value = line.substr(eq + 1);
        if (key == "program" && !value.empty()) {
            settings.program = std::move(value);
        } else if (key == "option") {
            settings.extraOptions.push_back(std::move(value));
        }
    }
    return settings;
}

}  // namespace plandrel
