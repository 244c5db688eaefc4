/*
 * Brings a log without a matching mark into compact form in one or two streaming passes. The first
 * pass reads the whole file; only if that is not well-formed does a second read the part before a
 * cut-off append, with the closing tag supplied. A usable result is remembered in this process,
 * while the stored mark is cleared until the next entry is written.
 */
#include "common/event_log_foreign.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/compact_xml_stream.h"
#include "common/event_log_last_write.h"
#include "common/event_log_markup.h"
#include "common/event_log_repair.h"
#include "common/event_log_stamp.h"
#include "common/file_write.h"

namespace plandrel {

namespace {

constexpr std::string_view kRoot = "log";

// Unusable logs are successes here too; failure is kept for reading or writing errors.
Result<ForeignLog> Adopted(ForeignLogState state, std::string reason = {}) {
    return Result<ForeignLog>::success({state, std::move(reason)});
}

// Writes our form of the first `length` bytes and `suffix` in place of log.xml, unless it
// is the file as it stands. The result of the parse.
Result<CompactXml> Replace(const std::filesystem::path& logFile, int fd, std::uint64_t length,
                           std::string_view suffix, unsigned newLogMode) {
    // Filled inside the callback, so the parse status reaches the caller even when log.xml stays
    // untouched.
    CompactXml compact;
    const Result<bool> replaced = ReplaceFileAtomically(
        logFile,
        [&](int out) -> Result<bool> {
            auto written = WriteCompactXml(fd, length, suffix, out, kRoot);
            if (!written) return FailureOf<bool>(written);
            compact = written.value();
            return Result<bool>::success(compact.status == CompactXmlStatus::Written && !compact.sameAsInput);
        },
        newLogMode);
    if (!replaced) return FailureOf<CompactXml>(replaced);
    return Result<CompactXml>::success(compact);
}

// What this process now vouches for; the mark follows with the entry written next.
void RememberAsOurs(const EventLogLock& lock, const std::filesystem::path& logFile) {
    // Should the process die before the next mark, the next one checks the file again.
    ClearLastWrite(lock);
    struct stat status {};
    // Stat by path, because after a replacement the open descriptor still refers to the old file.
    if (::stat(logFile.c_str(), &status) == 0) RememberWrittenLog(logFile, EventLogStamp::Of(status));
}

}  // namespace

Result<ForeignLog> AdoptForeignLog(const EventLogLock& lock, const std::filesystem::path& logFile, int fd,
                                   const struct stat& status, unsigned newLogMode) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const Result<CompactXml> whole = Replace(logFile, fd, size, {}, newLogMode);
    if (!whole) return FailureOf<ForeignLog>(whole);
    switch (whole.value().status) {
        case CompactXmlStatus::OtherRoot:
            return Adopted(ForeignLogState::NotALog);
        case CompactXmlStatus::Written:
            RememberAsOurs(lock, logFile);
            return Adopted(whole.value().sameAsInput ? ForeignLogState::AlreadyCompact : ForeignLogState::Rewritten);
        case CompactXmlStatus::NotWellFormed:
            break;
    }
    // The failed pass replaced nothing, so `fd` still reads the current log. With 1000 bytes and a
    // cut at 900, bytes 0 to 899 plus the closing tag are parsed.
    const auto cut = CutOffAppendEnd(fd, size);
    if (!cut) return Adopted(ForeignLogState::NotWellFormed, whole.value().reason);
    const Result<CompactXml> repaired = Replace(logFile, fd, *cut, kLogEnd, newLogMode);
    if (!repaired) return FailureOf<ForeignLog>(repaired);
    // Gives the first pass's reason, which describes the file as it stands, not the shortened
    // text.
    if (repaired.value().status != CompactXmlStatus::Written)
        return Adopted(ForeignLogState::NotWellFormed, whole.value().reason);
    RememberAsOurs(lock, logFile);
    return Adopted(ForeignLogState::Repaired);
}

}  // namespace plandrel
