#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/process/service_instance_lock.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using Outcome = ServiceInstanceLock::Outcome;
using testing::ReadFile;
using testing::TempDir;

// Open file description locks are per open of the file, so a second lock object in this
// process meets the first one as another process would.
TEST(ServiceInstanceLock, OneHolderAtATimeNamedByItsPid) {
    TempDir dir;
    const auto file = dir / "zorbex.lock";
    EXPECT_FALSE(ServiceLockHeld(file)) << "no file, nobody holds it";
    // What a killed service left: a longer pid than ours, and no lock.
    dir.write("zorbex.lock", "4194303999\n");
    EXPECT_FALSE(ServiceLockHeld(file));
    const std::string ownPid = std::to_string(::getpid()) + "\n";
    {
        const mode_t previous = ::umask(077);
        ServiceInstanceLock held(file);
        ::umask(previous);
        ASSERT_EQ(held.outcome(), Outcome::Taken) << held.error();
        EXPECT_EQ(ReadFile(file), ownPid);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u) << "readable for the configuration program whatever the umask";
        EXPECT_TRUE(ServiceLockHeld(file));

        const ServiceInstanceLock second(file);
        EXPECT_EQ(second.outcome(), Outcome::HeldByAnother);
        EXPECT_EQ(second.holder(), ::getpid());
        EXPECT_EQ(ReadFile(file), ownPid) << "the refused one writes nothing";
        EXPECT_TRUE(ServiceLockHeld(file)) << "and leaves the lock with its holder";
    }
    EXPECT_FALSE(ServiceLockHeld(file)) << "released with its holder";
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file stays";
    EXPECT_EQ(ServiceInstanceLock(file).outcome(), Outcome::Taken);
}

// Only a regular file of its own name: no link followed, no FIFO waited on.
TEST(ServiceInstanceLock, RefusesWhatIsNoPlainFile) {
    TempDir dir;
    const auto target = dir.write("elsewhere", "");
    std::filesystem::create_symlink(target, dir / "link.lock");
    ASSERT_EQ(::mkfifo((dir / "fifo.lock").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.lock");
    for (const char* name : {"link.lock", "fifo.lock", "folder.lock", "missing/zorbex.lock"}) {
        SCOPED_TRACE(name);
        const ServiceInstanceLock lock(dir / name);
        EXPECT_EQ(lock.outcome(), Outcome::Failed);
        EXPECT_FALSE(lock.error().empty());
        EXPECT_FALSE(ServiceLockHeld(dir / name));
    }
    EXPECT_EQ(ReadFile(target), "") << "nothing written through the link";
}

}  // namespace
}  // namespace plandrel
