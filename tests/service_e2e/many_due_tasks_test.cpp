// A thousand tasks due in the same second while 1,100 silent callers hold the control
// socket: every one starts and is logged. Labelled "heavy" (a thousand processes at once).
#include <gtest/gtest.h>

#include <set>

#include "tests/common/service_run.h"
#include "tests/service_e2e/silent_callers.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::Config;
using testing::Descriptors;
using testing::LogEntries;
using testing::OpenFileLimit;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Silent;
using testing::Task;
using testing::WaitFor;

constexpr int kTasks = 1000;

// The tasks that have an "Ausgeführt" entry.
std::set<std::string> Started(const std::filesystem::path& log) {
    std::set<std::string> names;
    const std::string executed = "|Ausgeführt";
    for (const auto& entry : LogEntries(log))
        if (entry.size() > executed.size() && entry.compare(entry.size() - executed.size(), executed.size(), executed) == 0)
            names.insert(entry.substr(0, entry.size() - executed.size()));
    return names;
}

TEST(ManyDueTasks, AThousandDueInOneSecondAllStartWhileSilentCallersHoldTheSocket) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 1200) GTEST_SKIP() << "this test needs 1,200 open files";
    ServiceInstall install;
    // All first due 20 s after the start: time for the callers to be there first.
    std::string tasks;
    for (int i = 0; i < kTasks; ++i) tasks += Task("T" + std::to_string(i), "/bin/true", "", 0, 1, 20);
    install.write("config.xml", Config(tasks));
    ServiceRun run(install.path());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(install / "zorbex.sock"); }, 30s))
        << ReadFile(install / "stderr.txt");

    OpenFileLimit roomy(4096);
    Descriptors silent;
    for (int i = 0; i < 1100; ++i) {
        const int fd = Silent(install / "zorbex.sock");
        ASSERT_GE(fd, 0) << "connection " << i;
        silent.fds.push_back(fd);
    }
    EXPECT_TRUE(WaitFor([&] { return Started(install / "log.xml").size() == static_cast<std::size_t>(kTasks); }, 120s))
        << Started(install / "log.xml").size() << " of " << kTasks << " started";
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(60s), 0);
}

}  // namespace
}  // namespace plandrel
