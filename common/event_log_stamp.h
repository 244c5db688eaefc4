#pragma once
// What this process last left in a log file: device, inode, size and modification time.
// An unchanged stamp means nobody else touched the file since, so it is still exactly
// the document this process wrote.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace plandrel {

struct EventLogStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const EventLogStamp&) const = default;
    bool sameFileAs(const EventLogStamp& other) const { return device == other.device && inode == other.inode; }

    static EventLogStamp Of(const struct stat& status);
};

// Per log file path, the stamp after this process's last successful write.
void RememberWrittenLog(const std::filesystem::path& logFile, const EventLogStamp& stamp);
void ForgetWrittenLog(const std::filesystem::path& logFile);
bool IsLastWrittenLog(const std::filesystem::path& logFile, const EventLogStamp& stamp);

}  // namespace plandrel
