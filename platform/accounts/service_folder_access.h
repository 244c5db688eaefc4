#pragma once
// What an account needs of the service's folders before the service may run under it, and
// how root gives it. The settings (config.xml, ssh_transport.conf) must be readable, the
// pass phrase file the account's own (it stays owner-only, so only its owner reads it), and
// the folders the service writes (log, state, runtime) writable with the files already in
// them. Access is given through one group, plandrel, that the unit adds to the service's
// groups: group read on the settings, group write on the written folders, nothing for
// others. Group write on the settings is never given: the trust check refuses it, since
// whoever could change them could run programs as the service.
//
// Only the mode bits count, as the kernel reads them for another account: the owner's bits
// for the owner, the group's for a member, the others' for everybody else. ACLs are not
// read. The folders above these are not checked either (/etc, /var/log, /run are open to all).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "common/result.h"

namespace plandrel {

// The group the package creates for the service's accounts.
inline constexpr const char* kServiceGroupName = "plandrel";

struct AccountIdentity {
    uid_t uid = 0;
    gid_t gid = 0;              // the primary group
    std::vector<gid_t> groups;  // every group the account is in, the primary one included
};

// The passwd and group databases' answer for `user`; nothing when there is no such account.
std::optional<AccountIdentity> LookUpAccount(const std::string& user);
// The id of group `name`; nothing when there is no such group.
std::optional<gid_t> LookUpGroup(const std::string& name);

struct ServiceFolders {
    std::filesystem::path settings;
    // The folders the service writes and the unit does not hand to the account itself.
    std::vector<std::filesystem::path> written;
};

enum class AccessGap {
    Read,           // the settings (folder or file) cannot be read
    Write,          // a written folder, or a file in it, cannot be written
    PassPhrase,     // plandrel.passphrase is not the account's own
    StrangeOwner,   // a setting owned by neither root nor the account: the trust check refuses it
};

struct AccessShortfall {
    std::filesystem::path path;
    AccessGap gap = AccessGap::Read;
    bool operator==(const AccessShortfall&) const = default;
};

// What `account` lacks, folder by folder in the order above; empty when it lacks nothing.
// Root lacks only what another account owns: the pass phrase file or a setting, which the
// trust check would refuse. Files and folders that do not exist lack nothing.
std::vector<AccessShortfall> AccessShortfalls(const ServiceFolders& folders, const AccountIdentity& account);

// Gives `account` what AccessShortfalls asks for, through `serviceGroup` (the caller must be
// root): the settings folder and files get that group, group read and nothing for others,
// and root as owner where a stranger owned them; the pass phrase file goes to the account,
// owner-only; the written folders get that group with group write and nothing for others,
// and the files in them go to the account. A written folder that is also the settings folder
// is left as it is. Nothing is followed through a symbolic link. A failure names the file and
// the system's reason.
Result<> GrantAccess(const ServiceFolders& folders, const AccountIdentity& account, gid_t serviceGroup);

}  // namespace plandrel
