#pragma once
// An installation's own pass phrase. With the delivered phrase every local user who can
// read config.xml could decipher the stored passwords; the own phrase lives in a file only
// the service account can read.

#include <filesystem>

#include <sys/types.h>

#include "common/result.h"

namespace plandrel {

// Creates <programDir>/plandrel.passphrase with 32 random bytes in base64, mode 0600 and
// owned by `owner` (taken only when the caller is root). Never replaces an existing file:
// the passwords stored under it would become unreadable (that fails with EEXIST). A failure
// says which step failed, with the file name.
Result<> CreatePassPhraseFile(const std::filesystem::path& programDir, uid_t owner, gid_t group);

}  // namespace plandrel
