#pragma once
#include <filesystem>
#include <string>

#include "platform/systemd/service_account_name.h"

namespace plandrel {

// The drop-in that sets the account a unit runs under. The built-in account writes an
// empty User=, which clears any earlier one, so the service runs as the manager's own
// account, root. A non-empty `serviceGroup` adds that group to the service's groups
// (SupplementaryGroups=): the account reads the settings and writes its folders through it.
std::string AccountDropInText(const ServiceAccount& account, const std::string& serviceGroup = {});

// <unit directory>/<unit>.d/account.conf
std::filesystem::path AccountDropInPath(const std::filesystem::path& unitDirectory, const std::string& unit);

// Replaces the drop-in as a whole, creating its folder, so systemd never reads half a
// file. "" on success, else the system's reason.
std::string WriteDropIn(const std::filesystem::path& path, const std::string& content);

// An exclusive advisory lock on the unit directory for the time of an account change,
// so two account windows cannot interleave their write and reload. Taking it does not
// wait: a held lock is a failure to report.
class UnitDirectoryLock {
public:
    explicit UnitDirectoryLock(const std::filesystem::path& unitDirectory);
    ~UnitDirectoryLock();
    UnitDirectoryLock(const UnitDirectoryLock&) = delete;
    UnitDirectoryLock& operator=(const UnitDirectoryLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    const std::string& errorText() const { return errorText_; }

private:
    int fd_ = -1;
    std::string errorText_;
};

}  // namespace plandrel
