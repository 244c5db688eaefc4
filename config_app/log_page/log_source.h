#pragma once
// What the log page needs from the event log file: a full reading, a reading of what was
// appended since a known offset, and the reset. The file format and the lock shared with
// the service live in common/; this is only the seam the page talks through, so that the
// page logic can be driven from tests and benchmarks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/event_log.h"
#include "config_app/log_page/compact_log.h"

namespace plandrel {

// One row of the grid is one entry of the file.
using LogRow = EventLogEntry;

enum class LogReadOutcome {
    Read,        // entries hold the file's entries in file order
    Unparsable,  // missing, empty or not well-formed: the page stays silent
    Invalid,     // parsed, but not a log (no entry, an entry without a child): error holds why
};

struct LogReading {
    LogReadOutcome outcome = LogReadOutcome::Unparsable;
    CompactLog entries;
    std::string error;
    std::uint64_t endOffset = 0;  // where a later readAppended() may continue
};

class LogSource {
public:
    virtual ~LogSource() = default;
    virtual LogReading readAll(const std::filesystem::path& file) = 0;
    // The entries written after `offset` (an endOffset of an earlier reading); nullopt when
    // the file does not simply continue there, so the caller reads it whole.
    virtual std::optional<LogReading> readAppended(const std::filesystem::path& file, std::uint64_t offset) = 0;
    // Replaces the file with the empty log (one entry with three empty texts); an error text on failure.
    virtual std::optional<std::string> reset(const std::filesystem::path& file) = 0;
};

}  // namespace plandrel
