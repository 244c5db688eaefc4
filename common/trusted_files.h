#pragma once
// The files that decide what the service runs, and as whom: config.xml (the tasks),
// ssh_transport.conf (the ssh client and its options) and plandrel.passphrase (the key of
// the stored passwords), and the folder that holds them. Whoever can change one of them
// can run programs as the service account, often root. Like a root crontab, they are
// trusted only when no one but root or the service account can write them: not writable
// by group or others, owned by root or the service account. The folder that holds them is
// checked too (whoever can write it can swap a file in); the folders above it are not.
// A distribution build keeps them in /etc/plandrel, a portable one beside the programs:
// the check goes wherever the settings are really read from (ConfigDirectory).

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace plandrel {

inline constexpr const char* kSshTransportFileName = "ssh_transport.conf";

// Why `path` (a file or folder) is not trusted; empty when it is or does not exist.
std::string UntrustedReason(const std::filesystem::path& path, const std::vector<uid_t>& owners);

// The reasons for every file named above that exists in `settingsDirectory`, and for the
// folder itself, in that order; empty when all are trusted.
std::vector<std::string> UntrustedSettingsFiles(const std::filesystem::path& settingsDirectory,
                                                const std::vector<uid_t>& owners);

// The reasons as one German line for the error entry and the warning box.
std::string UntrustedFilesMessage(const std::vector<std::string>& reasons);

}  // namespace plandrel
