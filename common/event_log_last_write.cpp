#include "common/event_log_last_write.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "common/event_log_lock.h"
#include "common/event_log_stamp.h"

namespace plandrel {

namespace {

constexpr const char* kFormat = "log-last-write 1 %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNu64 " %" SCNx64 "\n";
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

std::string Text(const Mark& mark) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "log-last-write 1 %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRIu64 " %" PRIx64 "\n",
                  mark.stamp.device, mark.stamp.inode, mark.stamp.size, mark.stamp.mtimeNs, mark.tailLength,
                  mark.tailChecksum);
    return line;
}

std::optional<Mark> ReadMark(const std::filesystem::path& logFile) {
    const int fd = ::open(EventLogLock::LockFileOf(logFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[256];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    buffer[got] = '\0';
    Mark mark;
    int consumed = 0;
    const std::string format = std::string(kFormat, std::string_view(kFormat).size() - 1) + "%n";
    if (std::sscanf(buffer, format.c_str(), &mark.stamp.device, &mark.stamp.inode, &mark.stamp.size,
                    &mark.stamp.mtimeNs, &mark.tailLength, &mark.tailChecksum, &consumed) != 6)
        return std::nullopt;
    // Exactly one whole line, nothing torn after it.
    if (consumed + 1 != got || buffer[consumed] != '\n') return std::nullopt;
    return mark;
}

void WriteMarkText(const std::filesystem::path& logFile, const std::string& text) {
    // A lock file of another account's (opened read-only for flock) cannot hold a mark;
    // then the next writer simply checks the file.
    const int fd = ::open(EventLogLock::LockFileOf(logFile).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::ftruncate(fd, 0) == 0 && !text.empty()) {
        const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        if (written != static_cast<ssize_t>(text.size())) (void)::ftruncate(fd, 0);
    }
    ::close(fd);
}

}  // namespace

std::size_t LastEntryStart(std::string_view logBytes) {
    const std::size_t at = logBytes.rfind("<entry>");
    return at == std::string_view::npos ? 0 : at;
}

void StoreLastWrite(const std::filesystem::path& logFile, const struct stat& status, std::string_view tail) {
    WriteMarkText(logFile, Text(Mark{EventLogStamp::Of(status), tail.size(), Checksum(tail)}));
}

void ClearLastWrite(const std::filesystem::path& logFile) { WriteMarkText(logFile, {}); }

bool MatchesLastWrite(const std::filesystem::path& logFile, int fd, const struct stat& status) {
    const auto mark = ReadMark(logFile);
    if (!mark || !(mark->stamp == EventLogStamp::Of(status))) return false;
    if (mark->tailLength == 0 || mark->tailLength > kLongestTail || mark->tailLength > mark->stamp.size)
        return false;
    std::string tail(mark->tailLength, '\0');
    const off_t at = static_cast<off_t>(mark->stamp.size - mark->tailLength);
    if (::pread(fd, tail.data(), tail.size(), at) != static_cast<ssize_t>(tail.size())) return false;
    return Checksum(tail) == mark->tailChecksum;
}

}  // namespace plandrel
