// One zorbex per settings folder: a second start on the same folder refuses at once and
// leaves the first one alone; what a killed service left behind blocks nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::Config;
using testing::LogEntries;
using testing::ReadFile;
using testing::RunZorbex;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;

class OneService : public ::testing::Test {
protected:
    OneService() {
        const auto mark = work_.write("mark", "#!/bin/sh\necho run >> \"$1\"\n");
        std::filesystem::permissions(mark, std::filesystem::perms(0755));
        install_.write("config.xml", Config(Task("Mark", mark.string(), marks().string(), 0, 1, 1)));
    }
    std::filesystem::path marks() const { return work_ / "marks"; }
    std::size_t count(const std::string& entry) const {
        const auto entries = LogEntries(install_ / "log.xml");
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    bool listAnswers() { return RunZorbex(install_.path(), "--list", work_.path()).status == 0; }
    std::filesystem::path lockFile() const { return install_ / "zorbex.lock"; }

    TempDir work_;
    ServiceInstall install_;
};

TEST_F(OneService, ASecondStartOnTheSameFolderRefusesAndLeavesTheFirstAlone) {
    ServiceRun first(install_.path());
    ASSERT_TRUE(WaitFor([&] { return listAnswers() && count("Mark|Ausgeführt") >= 1; }, 30s))
        << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(ReadFile(lockFile()), std::to_string(first.pid()) + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(lockFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ServiceRun second(install_.path(), "second-stderr.txt");
    EXPECT_EQ(second.wait(20s), 79);
    // The refusal names the running one, and is all the second one said: it started no task.
    EXPECT_EQ(ReadFile(install_ / "second-stderr.txt"), "Der Dienst zorbex läuft für diese Einstellungen bereits (PID " +
                                                            std::to_string(first.pid()) + "). Dieser Start wurde abgebrochen.\n");

    // The first one still has its socket, answers and goes on running its task.
    const auto runsBefore = count("Mark|Ausgeführt");
    const auto listed = RunZorbex(install_.path(), "--list", work_.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Mark"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return count("Mark|Ausgeführt") > runsBefore; }, 10s));
    EXPECT_EQ(ReadFile(lockFile()), std::to_string(first.pid()) + "\n") << "the refused start leaves the pid alone";

    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(20s), 0);
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestartet]"), 1u) << "the refused start logs no start";
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestopt]"), 1u);
    // Every run was the first one's: each is in the log once.
    const auto runs = ReadFile(marks());
    EXPECT_EQ(static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n')), count("Mark|Ausgeführt"));
}

TEST_F(OneService, WhatAKilledServiceLeftBlocksNoNewStart) {
    {
        ServiceRun killed(install_.path());
        ASSERT_TRUE(WaitFor([&] { return listAnswers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
        ASSERT_EQ(killed.wait(20s), 128 + SIGKILL);
    }
    // Its lock file (with its pid) and its socket are still there.
    ASSERT_TRUE(std::filesystem::exists(lockFile()));
    ASSERT_TRUE(std::filesystem::exists(install_ / "zorbex.sock"));

    ServiceRun next(install_.path());
    ASSERT_TRUE(WaitFor([&] { return listAnswers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(ReadFile(lockFile()), std::to_string(next.pid()) + "\n");
    ::kill(next.pid(), SIGTERM);
    EXPECT_EQ(next.wait(20s), 0);
    EXPECT_FALSE(std::filesystem::exists(install_ / "zorbex.sock")) << "its own socket goes at the stop";
    EXPECT_TRUE(std::filesystem::exists(lockFile())) << "the lock file stays";
}

}  // namespace
}  // namespace plandrel
