#pragma once
// A log that nobody vouches for (another program wrote it, or a writer died before its
// mark) is made one of ours in one pass from front to back: read through a streaming
// parser and, unless it already is in the form this program saves, replaced by that form
// (the bytes loading and saving it would give), so that the next entry can be written
// over its closing tag. An append cut off by a crash is repaired up to the last complete
// entry the same way. Memory stays flat whatever the size of the file.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/result.h"

namespace plandrel {

class EventLogLock;

enum class ForeignLogState {
    AlreadyCompact,  // left as it was: already in our form
    Rewritten,       // replaced by our form of the same document
    Repaired,        // replaced by the log up to its last complete entry
    NotWellFormed,   // to be kept aside; `reason` says why
    NotALog,         // well-formed as far as read, but its root is no "log"
};

struct ForeignLog {
    ForeignLogState state = ForeignLogState::NotWellFormed;
    std::string reason;
};

// Under the exclusive lock, with the log open as `fd` and fstat'ed as `status`. After
// AlreadyCompact, Rewritten and Repaired, log.xml ends with "</log>" and this process
// remembers it as its own last write. Fails when reading or writing fails.
Result<ForeignLog> AdoptForeignLog(const EventLogLock& lock, const std::filesystem::path& logFile, int fd,
                                   const struct stat& status, unsigned newLogMode);

}  // namespace plandrel
