/*
 * Builds and writes a systemd drop-in that sets a service's account, and can hold an exclusive
 * lock on the unit directory. The content goes into a temporary file beside the target, which is
 * then renamed over it, so a reader finds either the old file or the whole new one. Writing
 * returns an error text, empty on success.
 */
#include "platform/account_dropin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plandrel {

namespace {

std::string SystemErrorText(int error) { return std::strerror(error); }

bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // One write may take only part of the data; the loop goes on with the rest.
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::string AccountDropInText(const ServiceAccount& account) {
    std::string text = "# Written by quenrow when the service account changes.\n[Service]\n";
    // For LocalSystem the section stays empty, so this drop-in leaves the unit's user setting as
    // it is.
    if (account.kind != ServiceAccount::Kind::LocalSystem) text += "User=" + account.user + "\n";
    return text;
}

// The unit "zorbex.service" gives "zorbex.service.d/account.conf" below the unit directory.
std::filesystem::path AccountDropInPath(const std::filesystem::path& unitDirectory, const std::string& unit) {
    return unitDirectory / (unit + ".d") / "account.conf";
}

std::string WriteDropInAtomically(const std::filesystem::path& path, const std::string& content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return ec.message();

    // The same directory keeps the rename within one file system, and a leftover file is ignored
    // by systemd because its name does not end in ".conf".
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return SystemErrorText(errno);

    int error = 0;
    // mkstemp creates the file readable by its owner only, hence the fchmod; the fsync puts the
    // content on disk before the rename makes it visible.
    if (!WriteAll(fd, content) || ::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return SystemErrorText(error);
    }
    // The rename itself must survive a crash, or systemd could find the old account.
    const int dirFd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

UnitDirectoryLock::UnitDirectoryLock(const std::filesystem::path& unitDirectory) {
    fd_ = ::open(unitDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        errorText_ = SystemErrorText(errno);
        return;
    }
    // LOCK_NB makes this fail at once, with an error text, when someone else holds the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        errorText_ = SystemErrorText(errno);
        ::close(fd_);
        fd_ = -1;
    }
}

UnitDirectoryLock::~UnitDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

}  // namespace plandrel
