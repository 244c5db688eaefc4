// A thousand tasks due in the same second while 1,100 silent callers hold the control
// socket: every one starts and is logged. Labelled "heavy" (a thousand processes at once).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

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

// A thousand interval tasks and a 1 s task fall due in the same second every 20 s, the
// 1 s task last in index order. The thousand start in index order, each entry written as
// it starts; the 1 s task goes on once a second through the burst.
TEST(ManyDueTasks, AThousandDueTogetherStartInIndexOrderAndAOneSecondTaskKeepsItsCadence) {
    ServiceInstall install;
    const auto stamps = install / "stamps";
    const auto stamp = install.write("stamp.sh", "#!/bin/sh\ndate +%s.%N >> \"$1\"\n");
    std::filesystem::permissions(stamp, std::filesystem::perms(0755));
    std::string tasks;
    for (int i = 0; i < kTasks; ++i) tasks += Task("T" + std::to_string(i), "/bin/true", "", 0, 1, 20);
    tasks += Task("Takt", stamp.string(), stamps.string(), 0, 1, 1);
    install.write("config.xml", Config(tasks));
    ServiceRun run(install.path());
    ASSERT_TRUE(WaitFor([&] { return Started(install / "log.xml").size() == static_cast<std::size_t>(kTasks) + 1; }, 60s))
        << ReadFile(install / "stderr.txt");
    // Three seconds past the burst.
    const auto taktStarts = [&] {
        const auto entries = LogEntries(install / "log.xml");
        return std::count(entries.begin(), entries.end(), "Takt|Ausgeführt");
    };
    const auto atBurst = taktStarts();
    ASSERT_TRUE(WaitFor([&] { return taktStarts() >= atBurst + 3; }, 30s));

    std::vector<std::string> burst;
    for (const auto& entry : LogEntries(install / "log.xml"))
        if (entry[0] == 'T' && entry[1] != 'a' && burst.size() < static_cast<std::size_t>(kTasks)) burst.push_back(entry);
    ASSERT_EQ(burst.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(burst[i], "T" + std::to_string(i) + "|Ausgeführt") << "entry " << i;

    std::vector<double> times;
    std::istringstream lines(ReadFile(stamps));
    for (double time = 0; lines >> time;) times.push_back(time);
    ASSERT_GE(times.size(), 20u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_LE(times[i] - times[i - 1], 1.5) << "start " << i << " of " << times.size();
        EXPECT_GE(times[i] - times[i - 1], 0.5) << "two starts in one second: " << i << " of " << times.size();
    }
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(60s), 0);
}

}  // namespace
}  // namespace plandrel
