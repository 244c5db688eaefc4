#include "platform/systemd/account_dropin.h"

#include "common/file_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plandrel {

namespace {

std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace

std::string AccountDropInText(const ServiceAccount& account, const std::string& serviceGroup) {
    std::string text = "# Written by quenrow when the service account changes.\n[Service]\n";
    // An empty User= clears one set before it, in the unit file or an earlier drop-in, so
    // the built-in account wins over a hand-edited unit as well.
    text += "User=" + (account.kind == ServiceAccount::Kind::LocalSystem ? std::string() : account.user) + "\n";
    if (!serviceGroup.empty()) text += "SupplementaryGroups=" + serviceGroup + "\n";
    return text;
}

std::filesystem::path AccountDropInPath(const std::filesystem::path& unitDirectory, const std::string& unit) {
    return unitDirectory / (unit + ".d") / "account.conf";
}

std::string WriteDropIn(const std::filesystem::path& path, const std::string& content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return path.parent_path().string() + ": " + ec.message();
    return WriteFileAtomically(path, content).error();
}

UnitDirectoryLock::UnitDirectoryLock(const std::filesystem::path& unitDirectory) {
    fd_ = ::open(unitDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        errorText_ = SystemErrorText(errno);
        return;
    }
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
