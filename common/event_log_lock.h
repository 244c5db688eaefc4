#pragma once
// The advisory lock that the service's appends and the configuration program's reads and
// resets share: flock() on "<log file>.lock" beside the log. A separate file, because
// log.xml itself is replaced by rename and a lock on the old inode would guard nothing.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace plandrel {

class EventLogLock {
public:
    enum class Mode { Shared, Exclusive };

    // Waits at most `patience`; nullopt (with the reason in *error) when the lock file
    // cannot be opened or the lock is not granted in time (then *busy is set).
    static std::optional<EventLogLock> Acquire(const std::filesystem::path& logFile, Mode mode,
                                               std::chrono::milliseconds patience,
                                               std::string* error = nullptr, bool* busy = nullptr);
    static std::filesystem::path LockFileOf(const std::filesystem::path& logFile);

    EventLogLock(EventLogLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    EventLogLock& operator=(EventLogLock&& other) noexcept;
    ~EventLogLock();

    // The open lock file, which also holds the last-write mark (event_log_last_write.h).
    int fd() const { return fd_; }

private:
    explicit EventLogLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace plandrel
