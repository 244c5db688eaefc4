#pragma once
// log.xml, the service's event log: one `entry` (time, source, msg) per event under the
// root `log`, no declaration, no line breaks of our own. The service appends through
// AppendLogEntry; the configuration program reads the file and resets it.
//
// Every change happens under one advisory lock (log.xml.lock beside the file), so an
// append and a reset never interleave. Whole-file writes go to a temporary file that is
// renamed over log.xml, so a crash leaves the old or the new log. A file that cannot be
// parsed is kept aside as log.xml.broken-<time> before a fresh log takes its place.
//
// Appending does not rewrite the file when it is the one the last writer (this process
// or an earlier one, by the mark in the lock file) left and still ends with </log>: the
// entry is written over the closing tag. A file nobody vouches for is read through once by
// a streaming parser, with flat memory, and replaced by the form this program saves when
// it is in another (event_log_foreign.h); then it gets the same treatment. The bytes are
// the same that loading, extending and saving the document would give. An append cut off
// by a crash is recognised on the next call and the log is repaired up to its last
// complete entry.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace plandrel {

inline constexpr const char* kEventLogFileName = "log.xml";

struct EventLogEntry {
    std::string time;
    std::string source;
    std::string msg;
    bool operator==(const EventLogEntry&) const = default;
};

// ---- writing ----

enum class EventLogWriteWay {
    AppendedInPlace,  // written over the closing tag
    CheckedThenAppended,  // the same, after reading the file through: nobody vouched for it
    Rewritten,        // loaded, extended, saved whole
    Repaired,         // an append cut off earlier was dropped, then the entry added
    StartedAfresh,    // no usable file: a new log holding only this entry
};

// How a write went.
struct EventLogWritten {
    EventLogWriteWay way = EventLogWriteWay::Rewritten;
    std::filesystem::path keptAside;  // where an unparsable file went, if one did
};

// Every write below succeeds with an EventLogWritten or fails with the reason as its
// error. The code of a failure is kEventLogLockBusy when nothing but another program
// holding the lock kept the entry out, and 0 otherwise.
inline constexpr int kEventLogLockBusy = EWOULDBLOCK;
inline bool LockWasBusy(const Result<EventLogWritten>& result) {
    return !result.ok() && result.code() == kEventLogLockBusy;
}

// What an append does with a log that nobody vouches for, which has to be read through
// first: that takes a while for a big file.
enum class ForeignLogHandling {
    CheckNow,       // read it through, then append
    LeaveToCaller,  // change nothing and fail with kEventLogNeedsCheck: the caller appends
                    // with CheckNow where the time does not hurt (another thread)
};
inline constexpr int kEventLogNeedsCheck = 1 << 16;  // no errno value
inline bool LogNeedsCheck(const Result<EventLogWritten>& result) {
    return !result.ok() && result.code() == kEventLogNeedsCheck;
}

// Appends one entry to the log file; the outcome says how, or why not.
Result<EventLogWritten> AppendLogEntry(const std::filesystem::path& logFile, const EventLogEntry& entry);
// The same, waiting at most `lockPatience` for the lock.
Result<EventLogWritten> AppendLogEntry(const std::filesystem::path& logFile, const EventLogEntry& entry,
                                       std::chrono::milliseconds lockPatience,
                                       ForeignLogHandling foreign = ForeignLogHandling::CheckNow);

// Entries written together, in this order.
using EventLogEntries = std::span<const EventLogEntry>;

// Appends several entries in this order with one lock, one write and one mark update, as
// if each were appended by itself: all go in, or (on a failure) none. No entries: nothing
// to do, a success.
Result<EventLogWritten> AppendLogEntries(const std::filesystem::path& logFile, EventLogEntries entries,
                                         std::chrono::milliseconds lockPatience,
                                         ForeignLogHandling foreign = ForeignLogHandling::CheckNow);

// Replaces the file by a log of exactly these entries (under the lock, atomically).
Result<EventLogWritten> RewriteLog(const std::filesystem::path& logFile,
                                   const std::vector<EventLogEntry>& entries);

// Removes what an interrupted whole-file write left beside the log (".log.xml.XXXXXX"),
// under the lock, so no writer is in the middle of one. The number removed.
std::size_t RemoveStaleLogTemporaries(const std::filesystem::path& logFile);

// The configuration program's reset: a log holding one entry with three empty texts.
Result<EventLogWritten> ResetLog(const std::filesystem::path& logFile);

// ---- reading ----

enum class EventLogReadStatus {
    Read,        // entries hold the file's entries in file order
    Unparsable,  // missing, empty or not well-formed: nothing to show, nothing to say
    NoEntries,   // parsed, but no log/entry at all
    EntryIncomplete,  // an entry lacks time, source or msg
};

struct EventLogReading {
    EventLogReadStatus status = EventLogReadStatus::Unparsable;
    std::vector<EventLogEntry> entries;
    std::string error;  // a German description for NoEntries and EntryIncomplete
    // Where the closing tag starts; ReadLogSince(file, endOffset) continues there.
    // 0 when the file does not end with </log>.
    std::uint64_t endOffset = 0;
};

EventLogReading ReadLog(const std::filesystem::path& logFile);

// The entries appended after an earlier reading's endOffset. nullopt when the file does
// not simply continue there (reset, rewritten, shortened): read it whole then.
std::optional<EventLogReading> ReadLogSince(const std::filesystem::path& logFile,
                                            std::uint64_t endOffset);

}  // namespace plandrel
