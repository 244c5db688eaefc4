#include "platform/process/service_instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

namespace plandrel {

namespace {

// A lock on the whole file, of `type` (F_WRLCK, F_RDLCK).
struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// The pid at the start of the file; 0 when it names none.
long PidIn(int fd) {
    char text[32];
    const ssize_t count = ::pread(fd, text, sizeof text, 0);
    if (count <= 0) return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(text, text + count, pid);
    return error == std::errc() && pid > 0 ? pid : 0;
}

// The holder locks first and then writes its pid: a start that lost the race by a moment
// may find the file still empty.
long HolderPid(int fd) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const long pid = PidIn(fd)) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Opens without following a link and without waiting on a FIFO; only a regular file is
// kept. -1 with errno set otherwise.
int OpenRegular(const std::filesystem::path& file, int flags) {
    const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

ServiceInstanceLock::ServiceInstanceLock(const std::filesystem::path& file) {
    fd_ = OpenRegular(file, O_RDWR | O_CREAT);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
        const int cause = errno;
        if (cause == EAGAIN || cause == EACCES) {
            outcome_ = Outcome::HeldByAnother;
            holder_ = HolderPid(fd_);
        } else {
            error_ = std::strerror(cause);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Readable for the configuration program whatever the umask; the pid replaces what an
    // earlier run left.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::fchmod(fd_, 0644) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()) ||
        ::ftruncate(fd_, static_cast<off_t>(pid.size())) != 0) {
        error_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    outcome_ = Outcome::Taken;
}

ServiceInstanceLock::~ServiceInstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool ServiceLockHeld(const std::filesystem::path& file) {
    const int fd = OpenRegular(file, O_RDONLY);
    if (fd < 0) return false;
    // A read lock is what this caller could take; any write lock held elsewhere stands in its way.
    struct flock lock = WholeFile(F_RDLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace plandrel
