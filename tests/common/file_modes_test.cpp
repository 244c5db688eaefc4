// Who may read the settings and hold the log's lock: the modes of new and rewritten files
// whatever the umask, and a second account (nobody) trying its luck.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/config_writer.h"
#include "common/event_log.h"
#include "common/event_log_lock.h"
#include "tests/common/config_fixtures.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using testing::SmallConfig;
using testing::TempDir;

// Sets the file creation mask for a scope. The mask belongs to the whole process, so the
// destructor puts back the value umask() returned on entry; otherwise later tests would create
// their files under a leftover mask.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// Built on the first call and then shared by the tests in this file, since a function's static is
// initialised once.
const PasswordCipher& Cipher() {
    static const PasswordCipher cipher(PassPhrase::Delivered());
    return cipher;
}

// Masking with 07777 drops the file type and keeps the permission and special bits: 0100600
// becomes 0600. The failure value 0xFFFF lies above that range, so a file that cannot be examined
// never matches an expected mode.
unsigned ModeOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFu;
}

// The failure value is the all-ones uid, so a missing file does not look like one owned by root,
// whose uid is 0.
uid_t OwnerOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

// Null when the account does not exist. The record lives in storage that a later passwd lookup may
// overwrite, so callers use it at once instead of keeping it.
const passwd* Nobody() { return ::getpwnam("nobody"); }

// Runs `attempt` in a child process that has become the account nobody; its exit status.
int AsNobody(const std::function<int()>& attempt) {
    // Looked up before the fork, so the child only reads its own copy of the record. The caller
    // must have made sure the account exists, because the child dereferences the pointer
    // unchecked.
    const passwd* nobody = Nobody();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first, then the gid, then the uid: after setuid the process no longer has the
        // right to change the other two. Status 99 lies outside the 0, 1 and 2 the attempts
        // return, so a failed switch is not mistaken for their answer.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) _exit(99);
        // _exit ends the child without exit handlers or static destructors, and keeps it from
        // returning into the test runner as a second copy.
        _exit(attempt());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, which no exit status
    // can equal.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

EventLogEntry Entry(const std::string& msg) { return {"16.12.2026 10:00:00", "Backup", msg}; }

TEST(FileModes, NewSettingsLogAndLockGetTheirModesWhateverTheUmask) {
    // Mask 077 is the telling case for the log: a plain create asking for 0640 would end as 0600.
    // Mask 0 shows the opposite, that nothing wider slips through.
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(0)}) {
        TempDir dir;
        UmaskScope umask(mask);
        ASSERT_TRUE(SaveConfig(dir / "config.xml", SmallConfig(), Cipher()));
        ASSERT_TRUE(AppendLogEntry(dir / "log.xml", Entry("Ausgeführt")));
        EXPECT_EQ(ModeOf(dir / "config.xml"), 0600u) << "umask " << mask;
        EXPECT_EQ(ModeOf(dir / "log.xml"), 0640u) << "umask " << mask;
        EXPECT_EQ(ModeOf(dir / "log.xml.lock"), 0600u) << "umask " << mask;
    }
}

TEST(FileModes, ARewriteKeepsTheModeTheAdministratorGave) {
    TempDir dir;
    UmaskScope umask(077);
    ASSERT_TRUE(SaveConfig(dir / "config.xml", SmallConfig(), Cipher()));
    ASSERT_TRUE(AppendLogEntry(dir / "log.xml", Entry("eins")));
    ::chmod((dir / "config.xml").c_str(), 0640);
    ::chmod((dir / "log.xml").c_str(), 0600);
    // Both files now carry a mode that a new file would not get (0640 for the settings, 0600 for
    // the log), so a rewrite falling back to the defaults would show.
    ASSERT_TRUE(SaveConfig(dir / "config.xml", SmallConfig(), Cipher()));
    ASSERT_TRUE(ResetLog(dir / "log.xml"));
    EXPECT_EQ(ModeOf(dir / "config.xml"), 0640u);
    EXPECT_EQ(ModeOf(dir / "log.xml"), 0600u);
}

class SecondAccount : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running. Root is needed to change owners and
        // to become nobody in the child.
        if (::geteuid() != 0 || !Nobody()) GTEST_SKIP() << "needs root and the account nobody";
        // The folder lets everybody in, so only the files' own modes keep nobody out.
        ::chmod(dir.path().c_str(), 0755);
    }
    TempDir dir;
};

TEST_F(SecondAccount, CanNeitherReadTheSettingsNorHoldTheLogLock) {
    ASSERT_TRUE(SaveConfig(dir / "config.xml", SmallConfig(), Cipher()));
    ASSERT_TRUE(AppendLogEntry(dir / "log.xml", Entry("Ausgeführt")));
    const auto config = dir / "config.xml";
    const auto log = dir / "log.xml";

    EXPECT_EQ(AsNobody([&] {
                  const int fd = ::open(config.c_str(), O_RDONLY);
                  // The reason counts too: a missing file would also fail to open, but with
                  // ENOENT, and must not pass as a refusal.
                  return fd < 0 && errno == EACCES ? 0 : 1;
              }),
              0)
        << "nobody read config.xml";
    EXPECT_EQ(AsNobody([&] {
                  std::string error;
                  const auto lock = EventLogLock::Acquire(log, EventLogLock::Mode::Shared,
                                                          std::chrono::milliseconds(0), &error);
                  // 1 means the lock was obtained, 2 that it was refused without the expected
                  // explanation.
                  if (lock) return 1;
                  return error.find("Besitzer der Log Datei") != std::string::npos ? 0 : 2;
              }),
              0)
        << "nobody took the lock, or was not told why not";
    // So the service's next entry is not held up by anybody.
    EXPECT_TRUE(AppendLogEntry(log, Entry("zwei")));
}

TEST_F(SecondAccount, AnOpenLockFileOfAnOlderInstallationIsHandedToTheLogsOwner) {
    const auto log = dir / "log.xml";
    ASSERT_TRUE(AppendLogEntry(log, Entry("eins")));
    // Only the log changes hands; the lock file stays root's and is opened up to 0644. The next
    // append by root has to correct both its mode and its owner.
    ASSERT_EQ(::chown(log.c_str(), Nobody()->pw_uid, Nobody()->pw_gid), 0);
    ::chmod((dir / "log.xml.lock").c_str(), 0644);

    ASSERT_TRUE(AppendLogEntry(log, Entry("zwei")));
    EXPECT_EQ(ModeOf(dir / "log.xml.lock"), 0600u);
    EXPECT_EQ(OwnerOf(dir / "log.xml.lock"), Nobody()->pw_uid);
    EXPECT_EQ(OwnerOf(log), Nobody()->pw_uid) << "root's rewrite must keep the service account's log";
    // The owner holds the lock now; root still writes.
    EXPECT_EQ(AsNobody([&] {
                  return EventLogLock::Acquire(log, EventLogLock::Mode::Exclusive, std::chrono::milliseconds(0))
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(SecondAccount, RootSavingTheServiceAccountsSettingsKeepsTheirOwner) {
    const auto config = dir / "config.xml";
    ASSERT_TRUE(SaveConfig(config, SmallConfig(), Cipher()));
    ASSERT_EQ(::chown(config.c_str(), Nobody()->pw_uid, Nobody()->pw_gid), 0);
    // A file newly created by root would belong to root, so the owner check tells whether saving
    // carried the old owner over.
    ASSERT_TRUE(SaveConfig(config, SmallConfig(), Cipher()));
    EXPECT_EQ(OwnerOf(config), Nobody()->pw_uid);
    EXPECT_EQ(ModeOf(config), 0600u);
}

}  // namespace
}  // namespace plandrel
