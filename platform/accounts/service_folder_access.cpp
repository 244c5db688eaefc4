#include "platform/accounts/service_folder_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config_names.h"
#include "common/pass_phrase.h"
#include "common/trusted_files.h"
#include "common/unique_fd.h"

namespace plandrel {
namespace {

constexpr mode_t kRead = 4, kWrite = 2, kSearch = 1;
constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);

bool InGroup(const AccountIdentity& account, gid_t group) {
    return std::find(account.groups.begin(), account.groups.end(), group) != account.groups.end();
}

// `wanted` as owner bits (kRead | ...): whether the kernel would grant them to `account`.
bool Allows(const struct stat& status, const AccountIdentity& account, mode_t wanted) {
    if (account.uid == 0) return true;
    const int shift = status.st_uid == account.uid ? 6 : InGroup(account, status.st_gid) ? 3 : 0;
    return ((status.st_mode >> shift) & wanted) == wanted;
}

std::vector<std::filesystem::path> SettingsFiles(const std::filesystem::path& folder) {
    return {folder / config_names::kFileName, folder / kSshTransportFileName};
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

// The regular files directly in `folder`, the ones the service keeps there (log.xml, its
// lock, zorbex.state, ...).
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void CheckSetting(const std::filesystem::path& path, mode_t wanted, const AccountIdentity& account,
                  std::vector<AccessShortfall>& gaps) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return;
    if (status.st_uid != 0 && status.st_uid != account.uid) gaps.push_back({path, AccessGap::StrangeOwner});
    if (!Allows(status, account, wanted)) gaps.push_back({path, AccessGap::Read});
}

void CheckWritten(const std::filesystem::path& path, mode_t wanted, const AccountIdentity& account,
                  std::vector<AccessShortfall>& gaps) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && !Allows(status, account, wanted))
        gaps.push_back({path, AccessGap::Write});
}

Result<> Failure(const std::filesystem::path& path, const char* step, int error) {
    return Result<>::failure(error, path.string() + ": " + step + ": " + std::strerror(error));
}

// Opens `path` itself, never a link put in its place, and changes owner and mode on that
// descriptor, so a file swapped in between by whoever can write its folder is not touched.
// `owner`/`group` of -1 keep the present ones; `mode` receives the present mode. A file that
// does not exist is left alone.
template <class ModeOf>
Result<> Change(const std::filesystem::path& path, uid_t owner, gid_t group, ModeOf mode) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? Result<>::success() : Failure(path, "open", errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return Failure(path, "stat", errno);
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return Result<>::success();
    if (::fchown(fd.get(), owner, group) != 0) return Failure(path, "chown", errno);
    if (::fchmod(fd.get(), mode(status.st_mode & 07777)) != 0) return Failure(path, "chmod", errno);
    return Result<>::success();
}

// Root stays or becomes the owner of a setting unless the account owns it already.
uid_t SettingOwner(const std::filesystem::path& path, const AccountIdentity& account) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && (status.st_uid == 0 || status.st_uid == account.uid))
        return kKeepOwner;
    return 0;
}

}  // namespace

std::optional<AccountIdentity> LookUpAccount(const std::string& user) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    AccountIdentity account{found->pw_uid, found->pw_gid, {}};
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0 && count < 65536)
        groups.resize(static_cast<std::size_t>(count *= 2));
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    account.groups = std::move(groups);
    if (!InGroup(account, account.gid)) account.groups.push_back(account.gid);
    return account;
}

std::optional<gid_t> LookUpGroup(const std::string& name) {
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->gr_gid;
}

std::vector<AccessShortfall> AccessShortfalls(const ServiceFolders& folders, const AccountIdentity& account) {
    // Root reads and writes everything, yet the trust check still wants the settings and the
    // pass phrase file to be root's or the service account's: after a change back from a named
    // account, what that account was handed must come back.
    std::vector<AccessShortfall> gaps;
    CheckSetting(folders.settings, kRead | kSearch, account, gaps);
    for (const auto& file : SettingsFiles(folders.settings)) CheckSetting(file, kRead, account, gaps);
    struct stat status {};
    const auto passPhrase = folders.settings / kPassPhraseFileName;
    if (::stat(passPhrase.c_str(), &status) == 0 && status.st_uid != account.uid)
        gaps.push_back({passPhrase, AccessGap::PassPhrase});
    for (const auto& folder : folders.written) {
        CheckWritten(folder, kRead | kWrite | kSearch, account, gaps);
        if (SameFolder(folder, folders.settings)) continue;  // its files are the settings, checked above
        for (const auto& file : FilesIn(folder)) CheckWritten(file, kRead | kWrite, account, gaps);
    }
    return gaps;
}

Result<> GrantAccess(const ServiceFolders& folders, const AccountIdentity& account, gid_t serviceGroup) {
    const auto groupRead = [](mode_t bits) { return static_cast<mode_t>((bits & 0700) | 0050); };
    if (auto done = Change(folders.settings, SettingOwner(folders.settings, account), serviceGroup, groupRead); !done)
        return done;
    for (const auto& file : SettingsFiles(folders.settings)) {
        auto done = Change(file, SettingOwner(file, account), serviceGroup,
                           [](mode_t bits) { return static_cast<mode_t>((bits & 0600) | 0040); });
        if (!done) return done;
    }
    if (auto done = Change(folders.settings / kPassPhraseFileName, account.uid, account.gid,
                           [](mode_t bits) { return static_cast<mode_t>(bits & 0600); });
        !done)
        return done;
    for (const auto& folder : folders.written) {
        if (SameFolder(folder, folders.settings)) continue;
        auto done = Change(folder, kKeepOwner, serviceGroup,
                           [](mode_t bits) { return static_cast<mode_t>((bits & 0700) | 0070); });
        if (!done) return done;
        for (const auto& file : FilesIn(folder)) {
            if (auto given = Change(file, account.uid, account.gid, [](mode_t bits) { return bits; }); !given)
                return given;
        }
    }
    return Result<>::success();
}

}  // namespace plandrel
