#pragma once
// Identity of the log file as the file system sees it. Two equal stamps mean the file was
// not touched in between; the same file with a larger size means the service appended.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace plandrel {

struct LogFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;

    bool operator==(const LogFileStamp&) const = default;
    bool sameFileAs(const LogFileStamp& other) const { return device == other.device && inode == other.inode; }
};

std::optional<LogFileStamp> StampOf(const std::filesystem::path& file);

}  // namespace plandrel
