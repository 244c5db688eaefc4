// The control socket of a real zorbex under callers that connect and say nothing: it keeps
// answering, does not spin and closes the silent ones.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "tests/common/service_run.h"
#include "tests/service_e2e/silent_callers.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::Config;
using testing::ReadFile;
using testing::RunZorbex;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::ClosedWithin;
using testing::Descriptors;
using testing::OpenFileLimit;
using testing::Silent;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;

// CPU time (user + system) a process has used so far, in clock ticks.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) start at the third.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stoll(field);
        if (number == 15) system = std::stoll(field);
    }
    return user + system;
}

// The soft and hard limit of open files of a process, from /proc/<pid>/limits.
std::pair<long long, long long> OpenFileLimitsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Max open files", 0) != 0) continue;
        std::istringstream values(line.substr(14));
        long long soft = 0, hard = 0;
        values >> soft >> hard;
        return {soft, hard};
    }
    return {0, 0};
}

std::size_t OpenDescriptors(pid_t pid) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

class ControlExhaustion : public ::testing::Test {
protected:
    ControlExhaustion() { install_.write("config.xml", Config(Task("Lang", "/bin/true", "", 0, 1, 5 * 3600))); }
    std::filesystem::path socket() const { return install_ / "zorbex.sock"; }
    bool listAnswers() { return RunZorbex(install_.path(), "--list", work_.path()).status == 0; }

    TempDir work_;
    ServiceInstall install_;
};

// Generous: a service that spun for the seconds of the hold would use them all.
constexpr long long kFewTicks = 50;  // half a second at the usual 100 ticks a second

TEST_F(ControlExhaustion, ElevenHundredSilentCallersNeitherBlockNorSpinTheService) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 1200) GTEST_SKIP() << "this test needs 1,200 open files";
    std::unique_ptr<ServiceRun> run;
    {
        // Started with the soft limit of a login shell: the service raises its own.
        OpenFileLimit usual(1024);
        run = std::make_unique<ServiceRun>(install_.path());
    }
    ASSERT_TRUE(WaitFor([&] { return listAnswers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    const auto [soft, hard] = OpenFileLimitsOf(run->pid());
    EXPECT_EQ(soft, static_cast<long long>(own.rlim_max));
    EXPECT_EQ(hard, static_cast<long long>(own.rlim_max));

    const std::size_t descriptorsAtRest = OpenDescriptors(run->pid());
    const long long ticksBefore = CpuTicks(run->pid());
    OpenFileLimit roomy(4096);
    Descriptors silent;
    for (int i = 0; i < 1100; ++i) {
        const int fd = Silent(socket());
        ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
        silent.fds.push_back(fd);
    }
    // --list is answered while they are all held (a place frees within a second or so).
    EXPECT_TRUE(WaitFor([&] { return listAnswers(); }, 20s));
    EXPECT_LE(OpenDescriptors(run->pid()), descriptorsAtRest + 40) << "at most 32 silent callers are kept";
    // Every silent caller is closed, the last ones after the time a request may take.
    for (const int fd : silent.fds) ASSERT_TRUE(ClosedWithin(fd, 15s));
    EXPECT_LT(CpuTicks(run->pid()) - ticksBefore, kFewTicks);

    // One silent caller alone is closed after 5 s, not before.
    Descriptors alone;
    alone.fds.push_back(Silent(socket()));
    const auto connected = std::chrono::steady_clock::now();
    ASSERT_TRUE(ClosedWithin(alone.fds[0], 15s));
    EXPECT_GE(std::chrono::steady_clock::now() - connected, 4500ms);
    EXPECT_TRUE(listAnswers());
}

// Out of descriptors the service stops accepting for a moment instead of waking for the
// same queued caller again and again, and takes callers again once some are closed.
TEST_F(ControlExhaustion, OutOfDescriptorsTheServicePausesInsteadOfSpinning) {
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return listAnswers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    // Room for five more descriptors only.
    const rlim_t tight = OpenDescriptors(run.pid()) + 5;
    rlimit limit{tight, tight};
    rlimit before{};
    ASSERT_EQ(::prlimit(run.pid(), RLIMIT_NOFILE, &limit, &before), 0) << std::strerror(errno);

    const long long ticksBefore = CpuTicks(run.pid());
    Descriptors silent;
    for (int i = 0; i < 12; ++i) silent.fds.push_back(Silent(socket()));
    // The accepted ones are closed after 5 s; the queued ones are taken then and closed in turn.
    for (const int fd : silent.fds) ASSERT_TRUE(ClosedWithin(fd, 30s));
    EXPECT_LT(CpuTicks(run.pid()) - ticksBefore, kFewTicks);
    EXPECT_TRUE(listAnswers());
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(20s), 0);
}

}  // namespace
}  // namespace plandrel
