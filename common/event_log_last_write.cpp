#include "common/event_log_last_write.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

#include "common/event_log_lock.h"
#include "common/event_log_stamp.h"

namespace plandrel {

namespace {

// Version 1 was a line of decimal numbers of varying length, replaced by truncating the
// file; it no longer reads as a mark.
constexpr std::string_view kMagic = "log-last-write 2";
// The magic, seven fields of 16 hex digits after a blank each, a line break.
constexpr std::size_t kRecordSize = kMagic.size() + 7 * 17 + 1;
// A tail this long is not the end of one entry written by us: read no more than this.
constexpr std::uint64_t kLongestTail = std::uint64_t{1} << 24;

std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

struct Mark {
    EventLogStamp stamp;
    std::uint64_t tailLength = 0;
    std::uint64_t tailChecksum = 0;
};

using Record = std::array<char, kRecordSize>;

// The fields, then the checksum of everything before it.
Record RecordOf(const Mark& mark) {
    char text[kRecordSize + 1];
    const int body = std::snprintf(text, sizeof text, "%.*s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                                   " %016" PRIx64 " %016" PRIx64,
                                   static_cast<int>(kMagic.size()), kMagic.data(), mark.stamp.device,
                                   mark.stamp.inode, mark.stamp.size, static_cast<std::uint64_t>(mark.stamp.mtimeNs),
                                   mark.tailLength, mark.tailChecksum);
    std::snprintf(text + body, sizeof text - static_cast<std::size_t>(body), " %016" PRIx64 "\n",
                  Checksum(std::string_view(text, static_cast<std::size_t>(body))));
    Record record;
    std::copy_n(text, kRecordSize, record.begin());
    return record;
}

std::optional<Mark> ReadMark(const EventLogLock& lock) {
    Record record;
    if (::pread(lock.fd(), record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) return std::nullopt;
    const std::string_view text(record.data(), record.size());
    if (!text.starts_with(kMagic)) return std::nullopt;
    Mark mark;
    std::uint64_t mtime = 0;
    std::uint64_t checksum = 0;
    if (std::sscanf(std::string(text).c_str() + kMagic.size(),
                    " %16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %16" SCNx64,
                    &mark.stamp.device, &mark.stamp.inode, &mark.stamp.size, &mtime, &mark.tailLength,
                    &mark.tailChecksum, &checksum) != 7)
        return std::nullopt;
    mark.stamp.mtimeNs = static_cast<std::int64_t>(mtime);
    // Torn or written by hand: the record must be exactly what its fields give.
    if (RecordOf(mark) != record) return std::nullopt;
    return mark;
}

void WriteRecord(const EventLogLock& lock, const Mark& mark) {
    const Record record = RecordOf(mark);
    // A short write leaves a record whose checksum fails: no mark, the file is checked.
    (void)::pwrite(lock.fd(), record.data(), record.size(), 0);
}

}  // namespace

std::size_t LastEntryStart(std::string_view logBytes) {
    const std::size_t at = logBytes.rfind("<entry>");
    return at == std::string_view::npos ? 0 : at;
}

void StoreLastWrite(const EventLogLock& lock, const struct stat& status, std::string_view tail) {
    WriteRecord(lock, Mark{EventLogStamp::Of(status), tail.size(), Checksum(tail)});
}

// A tail length of 0 never matches.
void ClearLastWrite(const EventLogLock& lock) { WriteRecord(lock, Mark{}); }

bool MatchesLastWrite(const EventLogLock& lock, int fd, const struct stat& status) {
    const auto mark = ReadMark(lock);
    if (!mark || !(mark->stamp == EventLogStamp::Of(status))) return false;
    if (mark->tailLength == 0 || mark->tailLength > kLongestTail || mark->tailLength > mark->stamp.size)
        return false;
    std::string tail(mark->tailLength, '\0');
    const off_t at = static_cast<off_t>(mark->stamp.size - mark->tailLength);
    if (::pread(fd, tail.data(), tail.size(), at) != static_cast<ssize_t>(tail.size())) return false;
    return Checksum(tail) == mark->tailChecksum;
}

}  // namespace plandrel
