#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace plandrel {

// Replaces `file` by `bytes` so that a reader (or a crash) never meets a half-written file:
// the bytes go to a temporary file in the same directory, are flushed to disk, and the
// temporary file is renamed over `file`. An existing file keeps its mode (and, when root
// writes, its owner); a new one gets `newFileMode`, whatever the umask. On failure the old
// file is left as it was and no temporary file remains. A failure carries the errno and
// says what went wrong, with the file name.
Result<> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                             unsigned newFileMode = 0644);

// The same for bytes too many to hold: `produce` writes them to the temporary file (its
// argument) and says whether to put it in place; false leaves `file` as it was and removes
// the temporary file, as does a failure, which comes back as it is. True when replaced.
Result<bool> ReplaceFileAtomically(const std::filesystem::path& file, const std::function<Result<bool>(int fd)>& produce,
                                   unsigned newFileMode = 0644);

// Truncates and rewrites `file` in place (creating it with mode 0644 when missing), so that
// its owner, mode and a read-only flag stay what the administrator made them.
Result<> WriteFileInPlace(const std::filesystem::path& file, std::string_view bytes);

}  // namespace plandrel
