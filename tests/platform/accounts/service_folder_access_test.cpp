// What a new service account lacks of the service's folders, and what root's grant through
// the service group changes, on temporary folders laid out as the package lays them out.
// The accounts are bare ids: nothing of this machine's accounts is touched. Giving away
// files needs root (CI runs as root); elsewhere those tests skip.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/trusted_files.h"
#include "platform/accounts/service_folder_access.h"
#include "tests/common/temp_dir.h"

namespace plandrel::testing {
namespace {

constexpr uid_t kAccount = 4242;
constexpr gid_t kAccountGroup = 4242;
constexpr gid_t kServiceGroup = 4343;
constexpr uid_t kOldAccount = 5151;

const AccountIdentity kNewAccount{kAccount, kAccountGroup, {kAccountGroup}};

AccountIdentity WithServiceGroup(AccountIdentity account) {
    account.groups.push_back(kServiceGroup);
    return account;
}

struct Status {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Status&) const = default;
    friend void PrintTo(const Status& s, std::ostream* out) {
        *out << s.owner << ':' << s.group << ' ' << std::oct << s.mode;
    }
};

Status StatusOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Sets owner and mode of `path`, made first as a file (a name with a dot) or a folder.
void Make(const std::filesystem::path& path, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    const bool file = path.filename().string().find('.') != std::string::npos;
    if (file && !std::filesystem::exists(path)) std::ofstream(path) << "x\n";
    if (!file) std::filesystem::create_directory(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    }
}

// The package's folders after a first install and some service runs as root.
class ServiceFolderAccess : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "handing files to other accounts needs root";
        Make(settings, 0750);
        Make(settings / "config.xml", 0600);
        Make(settings / "ssh_transport.conf", 0644);
        Make(settings / "plandrel.passphrase", 0600);
        Make(log, 0750);
        Make(log / "log.xml", 0640);
        Make(log / "log.xml.lock", 0600);
        Make(state, 0755);
        Make(state / "zorbex.state", 0644);
        Make(runtime, 0755);
        Make(runtime / "zorbex.lock", 0644);
    }
    ServiceFolders folders() const { return {settings, {log, state, runtime}}; }

    TempDir root;
    std::filesystem::path settings = root / "etc";
    std::filesystem::path log = root / "log";
    std::filesystem::path state = root / "lib";
    std::filesystem::path runtime = root / "run";
};

TEST_F(ServiceFolderAccess, ANewAccountLacksTheSettingsThePassPhraseAndTheWrittenFolders) {
    const std::vector<AccessShortfall> expected = {
        {settings, AccessGap::Read},
        {settings / "config.xml", AccessGap::Read},
        {settings / "plandrel.passphrase", AccessGap::PassPhrase},
        {log, AccessGap::Write},
        {log / "log.xml", AccessGap::Write},
        {log / "log.xml.lock", AccessGap::Write},
        {state, AccessGap::Write},
        {state / "zorbex.state", AccessGap::Write},
        {runtime, AccessGap::Write},
        {runtime / "zorbex.lock", AccessGap::Write},
    };
    EXPECT_EQ(AccessShortfalls(folders(), kNewAccount), expected);
    EXPECT_TRUE(AccessShortfalls(folders(), AccountIdentity{0, 0, {0}}).empty()) << "root lacks nothing";
}

TEST_F(ServiceFolderAccess, TheGrantGivesGroupReadOnTheSettingsAndKeepsThemTrusted) {
    ASSERT_TRUE(GrantAccess(folders(), kNewAccount, kServiceGroup));

    EXPECT_TRUE(AccessShortfalls(folders(), WithServiceGroup(kNewAccount)).empty());
    EXPECT_FALSE(AccessShortfalls(folders(), kNewAccount).empty()) << "only through the service group";
    struct Expected {
        std::filesystem::path path;
        Status status;
    };
    const Expected table[] = {
        {settings, {0, kServiceGroup, 0750}},
        {settings / "config.xml", {0, kServiceGroup, 0640}},
        {settings / "ssh_transport.conf", {0, kServiceGroup, 0640}},  // others lose their read
        {settings / "plandrel.passphrase", {kAccount, kAccountGroup, 0600}},
        {log, {0, kServiceGroup, 0770}},
        {log / "log.xml", {kAccount, kAccountGroup, 0640}},
        {log / "log.xml.lock", {kAccount, kAccountGroup, 0600}},
        {state, {0, kServiceGroup, 0770}},
        {state / "zorbex.state", {kAccount, kAccountGroup, 0644}},
        {runtime, {0, kServiceGroup, 0770}},
        {runtime / "zorbex.lock", {kAccount, kAccountGroup, 0644}},
    };
    for (const Expected& e : table) EXPECT_EQ(StatusOf(e.path), e.status) << e.path;
    EXPECT_EQ(UntrustedSettingsFiles(settings, {0, kAccount}), std::vector<std::string>{});
}

TEST_F(ServiceFolderAccess, SettingsOfTheOldAccountGoBackToRoot) {
    Make(settings / "config.xml", 0600, kOldAccount, kOldAccount);
    Make(settings / "plandrel.passphrase", 0600, kOldAccount, kOldAccount);
    const auto gaps = AccessShortfalls(folders(), WithServiceGroup(kNewAccount));
    EXPECT_NE(std::find(gaps.begin(), gaps.end(), AccessShortfall{settings / "config.xml", AccessGap::StrangeOwner}),
              gaps.end());

    ASSERT_TRUE(GrantAccess(folders(), kNewAccount, kServiceGroup));
    EXPECT_EQ(StatusOf(settings / "config.xml"), (Status{0, kServiceGroup, 0640}));
    EXPECT_EQ(StatusOf(settings / "plandrel.passphrase"), (Status{kAccount, kAccountGroup, 0600}));
    EXPECT_TRUE(AccessShortfalls(folders(), WithServiceGroup(kNewAccount)).empty());

    // Back to root, the pass phrase file the named account was handed must come back.
    const AccountIdentity root{0, 0, {0}};
    EXPECT_EQ(AccessShortfalls(folders(), root),
              (std::vector<AccessShortfall>{{settings / "plandrel.passphrase", AccessGap::PassPhrase}}));
    ASSERT_TRUE(GrantAccess(folders(), root, kServiceGroup));
    EXPECT_EQ(StatusOf(settings / "plandrel.passphrase"), (Status{0, 0, 0600}));
    EXPECT_TRUE(AccessShortfalls(folders(), root).empty());
}

TEST_F(ServiceFolderAccess, ASettingsFolderThatIsAlsoWrittenNeverGetsGroupWrite) {
    // A portable installation keeps the log beside the settings.
    const ServiceFolders portable{settings, {settings}};
    ASSERT_TRUE(GrantAccess(portable, kNewAccount, kServiceGroup));
    EXPECT_EQ(StatusOf(settings), (Status{0, kServiceGroup, 0750}));
    EXPECT_EQ(StatusOf(settings / "config.xml"), (Status{0, kServiceGroup, 0640}));
    EXPECT_EQ(AccessShortfalls(portable, WithServiceGroup(kNewAccount)),
              (std::vector<AccessShortfall>{{settings, AccessGap::Write}}));
    EXPECT_EQ(UntrustedSettingsFiles(settings, {0, kAccount}), std::vector<std::string>{});
}

TEST_F(ServiceFolderAccess, ALinkInAWrittenFolderIsNotFollowed) {
    Make(root / "elsewhere.txt", 0600);
    std::filesystem::remove(log / "log.xml");
    std::filesystem::create_symlink(root / "elsewhere.txt", log / "log.xml");
    ASSERT_TRUE(GrantAccess(folders(), kNewAccount, kServiceGroup));
    EXPECT_EQ(StatusOf(root / "elsewhere.txt"), (Status{0, 0, 0600}));
}

TEST_F(ServiceFolderAccess, MissingFoldersAndFilesLackNothing) {
    const ServiceFolders absent{root / "none", {root / "none-either"}};
    EXPECT_TRUE(AccessShortfalls(absent, kNewAccount).empty());
    EXPECT_TRUE(GrantAccess(absent, kNewAccount, kServiceGroup));
}

// Owner bits for the owner (even when the group's would allow more), group bits for a
// member, the others' bits for everybody else.
TEST_F(ServiceFolderAccess, ModeBitsCountAsTheKernelReadsThem) {
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool readable;
    };
    const Case cases[] = {
        {"owner may read", 0400, kAccount, 0, true},
        {"owner may not, though the group may", 0040, kAccount, kAccountGroup, false},
        {"a member of the file's group", 0040, 0, kAccountGroup, true},
        {"not a member of the file's group", 0040, 0, kServiceGroup, false},
        {"others may read", 0004, 0, 0, true},
        {"nobody but root", 0600, 0, 0, false},
    };
    Make(settings, 0755);
    Make(settings / "plandrel.passphrase", 0600, kAccount, kAccountGroup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(settings / "config.xml", c.mode, c.owner, c.group);
        EXPECT_EQ(AccessShortfalls({settings, {}}, kNewAccount).empty(), c.readable);
    }
}

TEST(LookUpAccount, RootAndAnAccountThatDoesNotExist) {
    const auto root = LookUpAccount("root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->uid, 0u);
    EXPECT_NE(std::find(root->groups.begin(), root->groups.end(), root->gid), root->groups.end());
    EXPECT_FALSE(LookUpAccount("no-such-account-here"));
    EXPECT_TRUE(LookUpGroup("root"));
    EXPECT_FALSE(LookUpGroup("no-such-group-here"));
}

}  // namespace
}  // namespace plandrel::testing
