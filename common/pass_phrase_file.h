#pragma once
// An installation's own pass phrase. With the delivered phrase every local user who can
// read config.xml could decipher the stored passwords; the own phrase lives in a file only
// the service account can read.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace plandrel {

struct PassPhraseFileResult {
    bool created = false;
    std::string error;  // why not, when it should have been and was not
};

// Creates <programDir>/plandrel.passphrase with 32 random bytes in base64, mode 0600 and
// owned by `owner` (taken only when the caller is root). Never replaces an existing file:
// the passwords stored under it would become unreadable.
PassPhraseFileResult CreatePassPhraseFile(const std::filesystem::path& programDir, uid_t owner, gid_t group);

}  // namespace plandrel
