#include "common/event_log_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {

namespace {

// A lock file from an older installation was 0644, and root may have made it before the
// log had its owner: hand it to the log's owner and take the others' rights away. Once a
// lock file is in order it stays so (only its owner or root may open it), so the process
// looks at each one once rather than on every entry.
void KeepPrivate(int fd, const std::filesystem::path& logFile) {
    struct stat lock {};
    if (::fstat(fd, &lock) != 0) return;
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> inOrder;
    const std::lock_guard guard(mutex);
    if (inOrder.count({lock.st_dev, lock.st_ino})) return;
    bool owned = ::geteuid() != 0;  // only root can hand it over
    struct stat log {};
    if (!owned && ::stat(logFile.c_str(), &log) == 0) {
        owned = lock.st_uid == log.st_uid && lock.st_gid == log.st_gid;
        if (!owned && ::fchown(fd, log.st_uid, log.st_gid) != 0) return;  // stays as it was; the lock still works
    }
    bool private_ = (lock.st_mode & 077) == 0;
    if (!private_ && (::geteuid() == 0 || ::geteuid() == lock.st_uid)) private_ = ::fchmod(fd, 0600) == 0;
    if (owned && private_) inOrder.insert({lock.st_dev, lock.st_ino});
}

}  // namespace

std::filesystem::path EventLogLock::LockFileOf(const std::filesystem::path& logFile) {
    return logFile.string() + ".lock";
}

std::optional<EventLogLock> EventLogLock::Acquire(const std::filesystem::path& logFile,
                                                  Mode mode,
                                                  std::chrono::milliseconds patience,
                                                  std::string* error, bool* busy) {
    const std::filesystem::path lockFile = LockFileOf(logFile);
    // Whoever may open the lock file may hold the lock, and with it stop every entry: only
    // the log's owner (and root) may open it. There is deliberately no read-only fallback.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) {
            *error = lockFile.string() + ": " + std::strerror(errno);
            if (errno == EACCES) *error += SharedStrings().text(SharedText::OnlyOwnerMayLock);
        }
        return std::nullopt;
    }
    KeepPrivate(fd, logFile);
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
            if (error) *error = FillPlaceholders(SharedStrings().text(SharedText::LogLockHeld), {lockFile.string()});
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
