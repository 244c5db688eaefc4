#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/posix_program_launcher.h"
#include "platform/process/spawn_helper.h"
#include "tests/common/temp_dir.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WaitForFile;

std::size_t OpenDescriptors(pid_t pid) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++count;
    return count;
}

class SpawnHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper_ = ForkSpawnHelper("helper-test");
        ASSERT_GT(helper_.pid, 0);
        launcher_.UseHelper(helper_, [this] {
            ++answered_;
            if (collectWhenAnswered_)
                for (const ChildExit& exit : launcher_.CollectExited()) answeredExits_.push_back(exit);
        }, [this] { ++gone_; });
        ASSERT_TRUE(launcher_.HasHelper());
    }
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto file = dir_.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }
    // Starts `file`; its result lands in results_ under `label`.
    void startLabelled(const std::string& label, const std::string& file, std::optional<std::string> parameters = {}) {
        launcher_.LaunchThen({file, std::move(parameters), work_.path(), false, true},
                             [this, label](ProgramStartResult result) {
                                 order_.push_back(label);
                                 results_.emplace_back(std::move(result));
                             });
    }
    bool allIn(std::size_t count) {
        return testing::WaitUntil([&] { return results_.size() == count; });
    }
    void closeOutputs() {
        for (const auto& result : results_)
            if (result.ok() && result.value().output >= 0) ::close(result.value().output);
    }

    TempDir dir_;
    TempDir work_;
    HelperProcess helper_;
    PosixProgramLauncher launcher_{"/usr/bin:/bin"};
    int answered_ = 0;
    int gone_ = 0;
    bool collectWhenAnswered_ = false;  // as the service does
    std::vector<ChildExit> answeredExits_;
    std::vector<std::string> order_;
    std::vector<ProgramStartResult> results_;
};

// Results are handed out in the order of the starts, whether the start failed here (no
// such file), in the helper (an exec refused) or went through; each child is this
// process's own, and one whose exec failed is reaped at once.
TEST_F(SpawnHelperTest, ResultsComeInTheOrderOfTheStartsAndChildrenAreOurs) {
    const auto parentOut = dir_ / "parent";
    const auto reporter = script("reporter", "echo $PPID > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"");
    const auto garbage = dir_.write("garbage", std::string("\x01\x02\x03 not a program", 20));
    std::filesystem::permissions(garbage, std::filesystem::perms(0755));

    startLabelled("reporter", reporter.string(), parentOut.string());
    startLabelled("missing", (dir_ / "missing").string());
    startLabelled("garbage", garbage.string());
    startLabelled("quick", script("quick", "exit 4").string());
    ASSERT_TRUE(allIn(4));
    EXPECT_EQ(order_, (std::vector<std::string>{"reporter", "missing", "garbage", "quick"}));
    EXPECT_TRUE(results_[0].ok());
    EXPECT_EQ(results_[1].code(), StartFileNotFound);
    EXPECT_EQ(results_[2].code(), StartBadExecutable);
    ASSERT_TRUE(results_[3].ok());
    EXPECT_GE(results_[3].value().output, 0);  // came with the reply

    ASSERT_TRUE(WaitForFile(parentOut));
    EXPECT_EQ(ReadFile(parentOut), std::to_string(::getpid()) + "\n");
    std::vector<ChildExit> ended;
    ASSERT_TRUE(testing::WaitUntil([&] {
        for (const ChildExit& exit : launcher_.CollectExited()) ended.push_back(exit);
        return launcher_.running().empty();
    }));
    ASSERT_EQ(ended.size(), 2u);  // the reporter and quick; garbage never became one
    // Told after the replies, so that exits from before a pid was known are collected.
    EXPECT_TRUE(testing::WaitUntil([&] { return answered_ > 0; }));
    closeOutputs();
}

// Programs that ended before their pids were known here (their SIGCHLD came too early to
// find them) are collected once the results are in, without another signal.
TEST_F(SpawnHelperTest, ProgramsThatEndedBeforeTheirResultCameAreCollectedWithIt) {
    collectWhenAnswered_ = true;
    const auto quick = script("quick", "exit 3");
    constexpr int kStarts = 20;
    for (int i = 0; i < kStarts; ++i) startLabelled("quick", quick.string());
    // Every program has ended, and not one result has been handed out yet.
    const auto endedChildren = [&] {
        int ended = 0;
        std::error_code error;
        for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream children(thread.path() / "children");
            for (pid_t child = 0; children >> child;) {
                std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
                std::string pidText, name, state;
                stat >> pidText >> name >> state;
                ended += state == "Z" && child != helper_.pid;
            }
        }
        return ended == kStarts;
    };
    ASSERT_TRUE(testing::WaitUntil(endedChildren, std::chrono::seconds(10), /*processEvents=*/false));
    ASSERT_TRUE(results_.empty());
    ASSERT_TRUE(allIn(kStarts));
    ASSERT_TRUE(testing::WaitUntil([&] { return answeredExits_.size() == static_cast<std::size_t>(kStarts); }));
    for (const ChildExit& exit : answeredExits_) EXPECT_EQ(exit.exitStatus(), 3);
    EXPECT_TRUE(launcher_.running().empty());
    closeOutputs();
}

// A lone start is made at once, without the hand-over; the starts after it in the same
// turn go to the helper, and in the next turn a lone one is made here again.
TEST_F(SpawnHelperTest, ALoneStartIsMadeHereAndTheRestOfABurstByTheHelper) {
    launcher_.MakeLoneStartsHere(true);
    const auto quick = script("quick", "exit 0");
    startLabelled("lone", quick.string());
    EXPECT_EQ(order_, std::vector<std::string>{"lone"});  // handed out before the call returned
    startLabelled("second", quick.string());
    startLabelled("third", quick.string());
    EXPECT_EQ(order_.size(), 1u);
    ASSERT_TRUE(allIn(3));
    EXPECT_EQ(order_, (std::vector<std::string>{"lone", "second", "third"}));
    startLabelled("next turn", quick.string());
    EXPECT_EQ(order_.size(), 4u);
    for (const auto& result : results_) EXPECT_TRUE(result.ok());
    closeOutputs();
}

// The point of the helper: however many descriptors the service holds, the process that
// starts the programs has a handful.
TEST_F(SpawnHelperTest, TheHelperHoldsAHandfulOfDescriptors) {
    std::vector<int> held;
    for (int i = 0; i < 200; ++i) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        held.insert(held.end(), {ends[0], ends[1]});
    }
    const auto quick = script("quick", "exit 0");
    for (int i = 0; i < 20; ++i) startLabelled("quick", quick.string());
    ASSERT_TRUE(allIn(20));
    EXPECT_LE(OpenDescriptors(helper_.pid), 5u);  // standard streams, socket, /dev/null
    for (const int fd : held) ::close(fd);
    closeOutputs();
}

// A helper that is gone leaves the starts to this process.
TEST_F(SpawnHelperTest, WithoutTheHelperStartsAreMadeHere) {
    ::kill(helper_.pid, SIGKILL);
    siginfo_t gone{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(helper_.pid), &gone, WEXITED | WNOWAIT), 0);  // dead, left to reap
    const auto out = dir_ / "out";
    startLabelled("after", script("after", "echo here > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"").string(), out.string());
    ASSERT_TRUE(allIn(1));
    EXPECT_TRUE(results_[0].ok());
    EXPECT_FALSE(launcher_.HasHelper());
    EXPECT_EQ(gone_, 1);
    EXPECT_TRUE(WaitForFile(out));
    EXPECT_EQ(::waitpid(helper_.pid, nullptr, WNOHANG), -1);  // reaped by the launcher
    closeOutputs();
}

// A stop: what the helper was given is handed out without the event loop.
TEST_F(SpawnHelperTest, SettleHandsOutEveryStartTheHelperWasGiven) {
    const auto quick = script("quick", "exit 0");
    for (int i = 0; i < 30; ++i) startLabelled(std::to_string(i), quick.string());
    launcher_.Settle(std::chrono::seconds(10));
    ASSERT_EQ(results_.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(order_[static_cast<std::size_t>(i)], std::to_string(i));
    for (const auto& result : results_) EXPECT_TRUE(result.ok());
    ASSERT_TRUE(testing::WaitUntil([&] {
        launcher_.CollectExited();
        return launcher_.running().empty();
    }));
    closeOutputs();
}

}  // namespace
}  // namespace plandrel
