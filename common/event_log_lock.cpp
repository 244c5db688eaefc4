#include "common/event_log_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plandrel {

std::filesystem::path EventLogLock::LockFileOf(const std::filesystem::path& logFile) {
    return logFile.string() + ".lock";
}

std::optional<EventLogLock> EventLogLock::Acquire(const std::filesystem::path& logFile,
                                                  Mode mode,
                                                  std::chrono::milliseconds patience,
                                                  std::string* error, bool* busy) {
    const std::filesystem::path lockFile = LockFileOf(logFile);
    // The service (often root) creates it; a program of another account may only read
    // it, which is enough for flock.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = lockFile.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::microseconds(200);
    while (::flock(fd, operation) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (error) *error = lockFile.string() + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            if (error) *error = lockFile.string() + ": held by another program";
            if (busy) *busy = true;
            ::close(fd);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            pause, std::max<std::chrono::steady_clock::duration>(giveUpAt - std::chrono::steady_clock::now(),
                                                                 std::chrono::microseconds(1))));
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    return EventLogLock(fd);
}

EventLogLock& EventLogLock::operator=(EventLogLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

EventLogLock::~EventLogLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace plandrel
