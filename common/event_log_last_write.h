#pragma once
// The last write of a log, kept in its lock file so that the next process (the service
// after a restart) can trust the file without reading it: device, inode, size,
// modification time, and the length and checksum of the file's tail from the start of
// its last entry. Every writer stores it under the exclusive lock after each change; a
// file whose stat and tail still match is exactly what the last writer left.
//
// The mark is one record of fixed size at the start of the lock file, rewritten in place
// by a single write: no truncation, which would cost the file system a metadata change
// per entry. The record carries a checksum of itself, so a write torn by a crash reads
// as no mark, as does the line an older version wrote there.
//
// A writer that dies between changing the log and storing the mark leaves the old mark,
// which no longer matches the file's size or time: the next writer checks the file again.

#include <sys/stat.h>

#include <string_view>

namespace plandrel {

class EventLogLock;

// Under the exclusive lock, after a successful change: `tail` is the file's end from the
// start of its last entry (or the whole file when it has none).
void StoreLastWrite(const EventLogLock& lock, const struct stat& status, std::string_view tail);
// Under the exclusive lock: no mark, so nobody trusts the file before it is checked.
void ClearLastWrite(const EventLogLock& lock);
// Under the lock, with the log open as `fd` and fstat'ed as `status`.
bool MatchesLastWrite(const EventLogLock& lock, int fd, const struct stat& status);

// Where the last entry of a compact log starts (markup never occurs in escaped text).
std::size_t LastEntryStart(std::string_view logBytes);

}  // namespace plandrel
