#pragma once
// The last write of a log, kept in its lock file so that the next process (the service
// after a restart) can trust the file without reading it: device, inode, size,
// modification time, and the length and checksum of the file's tail from the start of
// its last entry. Every writer stores it under the exclusive lock after each change; a
// file whose stat and tail still match is exactly what the last writer left.
//
// A writer that dies between changing the log and storing the mark leaves the old mark,
// which no longer matches the file's size or time: the next writer checks the file again.

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace plandrel {

// Under the exclusive lock, after a successful change: `tail` is the file's end from the
// start of its last entry (or the whole file when it has none).
void StoreLastWrite(const std::filesystem::path& logFile, const struct stat& status, std::string_view tail);
// Under the exclusive lock: no mark, so nobody trusts the file before it is checked.
void ClearLastWrite(const std::filesystem::path& logFile);
// Under the lock, with the log open as `fd` and fstat'ed as `status`.
bool MatchesLastWrite(const std::filesystem::path& logFile, int fd, const struct stat& status);

// Where the last entry of a compact log starts (markup never occurs in escaped text).
std::size_t LastEntryStart(std::string_view logBytes);

}  // namespace plandrel
