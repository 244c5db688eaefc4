#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/event_log.h"
#include "common/event_log_append_hook.h"
#include "common/event_log_foreign.h"
#include "common/event_log_last_write.h"
#include "common/event_log_lock.h"
#include "common/event_log_markup.h"
#include "common/event_log_stamp.h"
#include "common/file_write.h"
#include "common/own_file.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/unique_fd.h"
#include "common/xml_document.h"

namespace plandrel {

namespace {

// The service waits this long for a reset of the configuration program to finish.
constexpr std::chrono::milliseconds kAppendLockPatience{5000};
// The service account writes, its group (an administrators' group, say) may read.
constexpr unsigned kNewLogMode = 0640;

Result<EventLogWritten> Failed(std::string error) { return Result<EventLogWritten>::failure(std::move(error)); }

Result<EventLogWritten> Written(EventLogWriteWay way, std::filesystem::path keptAside = {}) {
    return Result<EventLogWritten>::success({way, std::move(keptAside)});
}

std::string SystemError(const std::filesystem::path& file, std::string_view step) {
    return file.string() + ": " + std::string(step) + ": " + std::strerror(errno);
}

xml::Node BuildEntry(xml::Document& document, const EventLogEntry& entry) {
    xml::Node element = document.createElement("entry");
    element.appendChild(document.createElement("time")).setText(entry.time);
    element.appendChild(document.createElement("source")).setText(entry.source);
    element.appendChild(document.createElement("msg")).setText(entry.msg);
    return element;
}

// The bytes an entry takes inside a saved log.
std::string EntryXml(const EventLogEntry& entry) {
    xml::Document document;
    document.appendChild(BuildEntry(document, entry));
    return document.xml(xml::Layout::Compact);
}

// The bytes of entries one after the other, as a saved log holds them.
std::string EntriesXml(EventLogEntries entries) {
    std::string bytes;
    for (const auto& entry : entries) bytes += EntryXml(entry);
    return bytes;
}

// Why the log that `status` describes is not written to: not a file, or read-only. No
// write permission for anybody is the Windows read-only attribute's counterpart; it holds
// for root too, whom the permission check alone would let through. `openedForWriting`:
// an open for writing already succeeded, so the permission check has been made.
std::optional<std::string> RefusalOf(const std::filesystem::path& file, const struct stat& status,
                                     bool openedForWriting) {
    if (S_ISLNK(status.st_mode)) return SymbolicLinkRefusalText(file);
    if (!S_ISREG(status.st_mode)) return FillPlaceholders(SharedStrings().text(SharedText::LogNotRegularFile), {file.string()});
    if ((status.st_mode & 0222) == 0 || (!openedForWriting && ::access(file.c_str(), W_OK) != 0))
        return FillPlaceholders(SharedStrings().text(SharedText::LogReadOnly), {file.string()});
    return std::nullopt;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// Writes the entries over the closing tag of a log that is still as its last writer (this
// process or an earlier one) left it; `fd` is the log, open for writing, as `status`
// describes it. False when nobody vouches for the file; then nothing was changed.
bool AppendInPlace(const EventLogLock& lock, const std::filesystem::path& logFile, int fd,
                   const struct stat& status, const std::string& entriesXml, Result<EventLogWritten>& result) {
    // What this process left ends with the closing tag; anything else is looked at.
    const bool leftByUs = IsLastWrittenLog(logFile, EventLogStamp::Of(status));
    char tail[kLogEnd.size()];
    const bool endsWithLogEnd =
        leftByUs || (status.st_size >= static_cast<off_t>(kLogEnd.size()) &&
                     ::pread(fd, tail, sizeof tail, status.st_size - static_cast<off_t>(sizeof tail)) ==
                         static_cast<ssize_t>(sizeof tail) &&
                     std::string_view(tail, sizeof tail) == kLogEnd);
    const bool vouchedFor = leftByUs || (endsWithLogEnd && MatchesLastWrite(lock, fd, status));
    if (!vouchedFor) return false;
    const off_t at = status.st_size - static_cast<off_t>(kLogEnd.size());
    std::string bytes = entriesXml;
    bytes += kLogEnd;
    if (!WriteAllAt(fd, bytes, at)) {
        const std::string error = SystemError(logFile, "write");
        // Put the old end back; its bytes were there before, so this needs no new space.
        if (::ftruncate(fd, status.st_size) == 0) WriteAllAt(fd, kLogEnd, at);
        ForgetWrittenLog(logFile);
        ClearLastWrite(lock);
        result = Failed(error);
        return true;
    }
    ReachEventLogAppendStep(EventLogAppendStep::Appended);
    struct stat after {};
    if (::fstat(fd, &after) == 0) {
        RememberWrittenLog(logFile, EventLogStamp::Of(after));
        StoreLastWrite(lock, after, std::string_view(bytes).substr(LastEntryStart(bytes)));
    } else {
        ForgetWrittenLog(logFile);
        ClearLastWrite(lock);
    }
    ReachEventLogAppendStep(EventLogAppendStep::Stamped);
    result = Written(EventLogWriteWay::AppendedInPlace);
    return true;
}

// Hard-links the unparsable file to log.xml.broken-<local time>[-n]; the fresh log then
// replaces log.xml by rename, so there is no moment without a log file.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& logFile,
                                               std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = logFile.string() + ".broken-" + stamp;
        if (n > 0) aside += "-" + std::to_string(n);
        if (::link(logFile.c_str(), aside.c_str()) == 0) return aside;
        if (errno == EEXIST) continue;
        // No hard links on this file system: move it instead (the name is free, we hold
        // the lock).
        std::error_code exists;
        if (std::filesystem::exists(aside, exists)) continue;
        if (::rename(logFile.c_str(), aside.c_str()) == 0) return aside;
        *error = SystemError(logFile, "keep aside");
        return std::nullopt;
    }
    *error = FillPlaceholders(SharedStrings().text(SharedText::LogNoNameToKeepAside), {logFile.string()});
    return std::nullopt;
}

Result<EventLogWritten> SaveWhole(const EventLogLock& lock, const std::filesystem::path& logFile,
                                  const std::string& bytes, EventLogWritten how) {
    if (const Result<> written = WriteFileAtomically(logFile, bytes, kNewLogMode); !written) {
        ForgetWrittenLog(logFile);
        ClearLastWrite(lock);
        return Failed(written.error());
    }
    ReachEventLogAppendStep(EventLogAppendStep::Appended);
    struct stat status {};
    if (::stat(logFile.c_str(), &status) == 0) {
        // Only a log that ends with its closing tag is appended to without a look.
        if (std::string_view(bytes).ends_with(kLogEnd))
            RememberWrittenLog(logFile, EventLogStamp::Of(status));
        else
            ForgetWrittenLog(logFile);
        StoreLastWrite(lock, status, std::string_view(bytes).substr(LastEntryStart(bytes)));
    } else {
        ForgetWrittenLog(logFile);
        ClearLastWrite(lock);
    }
    ReachEventLogAppendStep(EventLogAppendStep::Stamped);
    return Result<EventLogWritten>::success(std::move(how));
}

// A new log holding only these entries, after keeping aside the file that was there.
Result<EventLogWritten> StartAfresh(const EventLogLock& lock, const std::filesystem::path& logFile,
                                    EventLogEntries entries, bool keepAside) {
    EventLogWritten how{EventLogWriteWay::StartedAfresh, {}};
    if (keepAside) {
        std::string error;
        const auto aside = KeepAside(logFile, &error);
        if (!aside) return Failed(error);
        how.keptAside = *aside;
    }
    return SaveWhole(lock, logFile, "<log>" + EntriesXml(entries) + std::string(kLogEnd), std::move(how));
}

// Load, extend, save: the document as it is, with the entries appended to its root (a
// file whose root is no "log"). A file that cannot be parsed is kept aside and replaced by
// a log of these entries alone.
Result<EventLogWritten> AppendByRewrite(const EventLogLock& lock, const std::filesystem::path& logFile,
                                        EventLogEntries entries, bool exists) {
    std::string bytes;
    if (exists) {
        const int fd = ::open(logFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // O_NOFOLLOW says ELOOP for a link; anything else is the system's own reason.
        if (fd < 0) return Failed(errno == ELOOP ? SymbolicLinkRefusalText(logFile) : SystemError(logFile, "open"));
        const bool read = ReadToEnd(fd, bytes);
        ::close(fd);
        if (!read) return Failed(SystemError(logFile, "read"));
    }

    EventLogWritten how;
    xml::Document document;
    if (!bytes.empty() && document.loadXML(bytes)) {
        for (const auto& entry : entries) document.documentElement().appendChild(BuildEntry(document, entry));
        return SaveWhole(lock, logFile, document.xml(xml::Layout::Compact), {EventLogWriteWay::Rewritten, {}});
    }
    return StartAfresh(lock, logFile, entries, !bytes.empty());
}

// Stat of the log for a change: missing is fine, read-only or not a file is not.
std::optional<std::string> CheckWritable(const std::filesystem::path& logFile, bool* exists) {
    struct stat status {};
    if (::lstat(logFile.c_str(), &status) != 0) {
        if (errno != ENOENT) return SystemError(logFile, "stat");
        *exists = false;
        return std::nullopt;
    }
    *exists = true;
    return RefusalOf(logFile, status, false);
}

// Runs `work(lock)` holding the exclusive lock.
template <typename Work>
Result<EventLogWritten> UnderExclusiveLock(const std::filesystem::path& logFile, Work work,
                                           std::chrono::milliseconds patience = kAppendLockPatience) {
    std::string error;
    bool busy = false;
    std::optional<EventLogLock> lock;
    try {
        lock = EventLogLock::Acquire(logFile, EventLogLock::Mode::Exclusive, patience, &error, &busy);
        if (!lock) return busy ? Result<EventLogWritten>::failure(kEventLogLockBusy, error) : Failed(error);
        return work(*lock);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = SharedStrings().text(SharedText::LogUnexpectedFailure);
    }
    ForgetWrittenLog(logFile);
    if (lock) ClearLastWrite(*lock);
    return Failed(logFile.string() + ": " + error);
}

// The log opened for an append, or why there is none to append to: missing is fine,
// read-only or not a file is not.
struct OpenedLog {
    int fd = -1;  // -1: no file, or one that cannot be opened for writing
    struct stat status {};
    std::optional<std::string> refused;
};

OpenedLog OpenForAppend(const std::filesystem::path& logFile) {
    OpenedLog log;
    log.fd = ::open(logFile.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (log.fd < 0) {
        bool exists = false;
        log.refused = CheckWritable(logFile, &exists);
        if (!log.refused && exists) log.refused = SystemError(logFile, "open");
        return log;
    }
    if (::fstat(log.fd, &log.status) != 0)
        log.refused = SystemError(logFile, "stat");
    else
        log.refused = RefusalOf(logFile, log.status, true);
    if (log.refused) {
        ::close(log.fd);
        log.fd = -1;
    }
    return log;
}

// Makes a log that nobody vouches for one of ours, then appends the entries: in place
// after one pass through the file, by loading it whole only when its root is no "log".
Result<EventLogWritten> AdoptThenAppend(const EventLogLock& lock, const std::filesystem::path& logFile,
                                        const OpenedLog& log, EventLogEntries entries) {
    const Result<ForeignLog> adopted = AdoptForeignLog(lock, logFile, log.fd, log.status, kNewLogMode);
    if (!adopted) {
        ForgetWrittenLog(logFile);
        ClearLastWrite(lock);
        return Failed(logFile.string() + ": " + adopted.error());
    }
    EventLogWriteWay way = EventLogWriteWay::CheckedThenAppended;
    switch (adopted.value().state) {
        case ForeignLogState::NotALog:
            return AppendByRewrite(lock, logFile, entries, true);
        case ForeignLogState::NotWellFormed:
            return StartAfresh(lock, logFile, entries, log.status.st_size > 0);
        case ForeignLogState::AlreadyCompact:
            break;
        case ForeignLogState::Rewritten:
            way = EventLogWriteWay::Rewritten;
            break;
        case ForeignLogState::Repaired:
            way = EventLogWriteWay::Repaired;
            break;
    }
    const OpenedLog ours = way == EventLogWriteWay::CheckedThenAppended ? OpenedLog{} : OpenForAppend(logFile);
    if (ours.refused) return Failed(*ours.refused);
    const UniqueFd closeAtEnd(ours.fd);
    const OpenedLog& target = way == EventLogWriteWay::CheckedThenAppended ? log : ours;
    if (target.fd < 0) return Failed(SystemError(logFile, "open"));
    Result<EventLogWritten> inPlace;
    // Made ours and remembered as such a moment ago, under the lock: this fails only when
    // the file could not be looked at again.
    if (!AppendInPlace(lock, logFile, target.fd, target.status, EntriesXml(entries), inPlace))
        return Failed(logFile.string() + ": " + SharedStrings().text(SharedText::LogUnexpectedFailure));
    if (inPlace) inPlace.value().way = way;
    return inPlace;
}

}  // namespace

Result<EventLogWritten> AppendLogEntry(const std::filesystem::path& logFile, const EventLogEntry& entry) {
    return AppendLogEntry(logFile, entry, kAppendLockPatience);
}

Result<EventLogWritten> AppendLogEntry(const std::filesystem::path& logFile, const EventLogEntry& entry,
                                       std::chrono::milliseconds lockPatience, ForeignLogHandling foreign) {
    return AppendLogEntries(logFile, EventLogEntries(&entry, 1), lockPatience, foreign);
}

Result<EventLogWritten> AppendLogEntries(const std::filesystem::path& logFile, EventLogEntries entries,
                                         std::chrono::milliseconds lockPatience, ForeignLogHandling foreign) {
    if (entries.empty()) return Written(EventLogWriteWay::AppendedInPlace);
    return UnderExclusiveLock(logFile, [&](const EventLogLock& lock) {
        const OpenedLog log = OpenForAppend(logFile);
        if (log.refused) return Failed(*log.refused);
        const UniqueFd closeAtEnd(log.fd);
        ReachEventLogAppendStep(EventLogAppendStep::Locked);
        if (log.fd < 0) return AppendByRewrite(lock, logFile, entries, false);
        Result<EventLogWritten> inPlace;
        if (AppendInPlace(lock, logFile, log.fd, log.status, EntriesXml(entries), inPlace)) return inPlace;
        if (foreign == ForeignLogHandling::LeaveToCaller)
            return Result<EventLogWritten>::failure(kEventLogNeedsCheck, logFile.string());
        return AdoptThenAppend(lock, logFile, log, entries);
    }, lockPatience);
}

Result<EventLogWritten> RewriteLog(const std::filesystem::path& logFile,
                                   const std::vector<EventLogEntry>& entries) {
    return UnderExclusiveLock(logFile, [&](const EventLogLock& lock) {
        bool exists = false;
        if (auto refused = CheckWritable(logFile, &exists)) return Failed(*refused);
        const std::string bytes = entries.empty() ? "<log/>" : "<log>" + EntriesXml(entries) + std::string(kLogEnd);
        return SaveWhole(lock, logFile, bytes, {EventLogWriteWay::Rewritten, {}});
    });
}

std::size_t RemoveStaleLogTemporaries(const std::filesystem::path& logFile) {
    std::size_t removed = 0;
    UnderExclusiveLock(logFile, [&](const EventLogLock&) {
        // The names WriteFileAtomically gives: "." + file name + "." + six characters.
        const std::string prefix = "." + logFile.filename().string() + ".";
        std::error_code error;
        const auto directory = logFile.parent_path().empty() ? std::filesystem::path(".") : logFile.parent_path();
        for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
            const std::string name = item.path().filename().string();
            if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
            std::error_code ignored;
            if (item.is_regular_file(ignored) && std::filesystem::remove(item.path(), ignored)) ++removed;
        }
        return Written(EventLogWriteWay::Rewritten);
    });
    return removed;
}

Result<EventLogWritten> ResetLog(const std::filesystem::path& logFile) {
    return RewriteLog(logFile, {EventLogEntry{}});
}

}  // namespace plandrel
