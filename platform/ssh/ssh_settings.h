#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace plandrel {

// How the service reaches other computers. A plain install uses the "ssh" found on PATH
// with the service account's own keys and ~/.ssh/config; a test (or an administrator)
// can name another client program and give it extra options, e.g. {"-F", "<config>"}.
struct SshSettings {
    std::string program = "ssh";
    std::vector<std::string> extraOptions;
    int connectTimeoutSeconds = 10;
    // Bounds the whole call: the service's one thread waits for it.
    int overallTimeoutSeconds = 60;
};

// Reads "ssh_transport.conf" in the program directory when it exists: lines
// "program=<path>" and "option=<one argument>" (one per argument, in order); empty lines
// and lines starting with # are skipped. A missing file gives the defaults.
SshSettings LoadSshSettings(const std::filesystem::path& programDirectory);

}  // namespace plandrel
