// The files that decide what the service runs are trusted only when no one but root or
// the service account can change them.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/trusted_files.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using testing::TempDir;

TEST(TrustedFiles, GroupOrOtherWritableFilesAndFolderAreNamed) {
    struct Case {
        const char* file;
        mode_t mode;
        const char* reason;  // "" when trusted
    };
    const Case cases[] = {
        {"config.xml", 0600, ""},
        {"config.xml", 0644, ""},
        {"config.xml", 0664, "ist für Gruppe oder andere beschreibbar"},
        {"config.xml", 0646, "ist für Gruppe oder andere beschreibbar"},
        {"ssh_transport.conf", 0666, "ist für Gruppe oder andere beschreibbar"},
        {"plandrel.passphrase", 0620, "ist für Gruppe oder andere beschreibbar"},
        {"log.xml", 0666, ""},  // the service's own output decides nothing
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir.write(c.file, "x");
        ::chmod(file.c_str(), c.mode);
        const auto reasons = UntrustedSettingsFiles(dir.path(), {0, ::geteuid()});
        if (*c.reason == '\0') {
            EXPECT_TRUE(reasons.empty()) << c.file << " " << std::oct << c.mode;
        } else {
            ASSERT_EQ(reasons.size(), 1u) << c.file << " " << std::oct << c.mode;
            EXPECT_EQ(reasons[0], "\"" + file.string() + "\" " + c.reason);
        }
    }

    TempDir open;
    ::chmod(open.path().c_str(), 01777);  // sticky does not help: files could be swapped in
    EXPECT_EQ(UntrustedSettingsFiles(open.path(), {0, ::geteuid()}),
              std::vector<std::string>{"\"" + open.path().string() + "\" ist für Gruppe oder andere beschreibbar"});
    EXPECT_TRUE(UntrustedSettingsFiles(open.path() / "missing", {0}).empty());
}

TEST(TrustedFiles, OwnedByNeitherRootNorTheServiceAccount) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the account nobody";
    TempDir dir;
    const auto file = dir.write("config.xml", "x");
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(UntrustedSettingsFiles(dir.path(), {0}),
              std::vector<std::string>{"\"" + file.string() + "\" gehört \"nobody\", weder root noch dem Dienstkonto"});
    // The service running as nobody accepts its own file.
    EXPECT_TRUE(UntrustedSettingsFiles(dir.path(), {0, nobody->pw_uid}).empty());
    const std::string message = UntrustedFilesMessage(UntrustedSettingsFiles(dir.path(), {0}));
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_NE(message.find("chmod go-w"), std::string::npos);
}

}  // namespace
}  // namespace plandrel
