/*
 * Runs the program launcher against real scripts and real child processes, and checks how its
 * failures become document start codes. A case writes a script, starts it through the fixture and
 * waits for what the script leaves behind. Scripts write to a .tmp file and rename it at the end,
 * so a waiting test never reads half a result. A started program stays in the launcher's running
 * list until it has ended and been collected, so pids must be read from that list before
 * collecting. The last two tests need no process and check the code tables alone.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "platform/process/opener_exit.h"
#include "platform/process/posix_program_launcher.h"
#include "tests/common/temp_dir.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WaitForFile;

enum class StartSite { Here, Helper };

// Every case twice: started in this process (Launch) and through a spawn helper (LaunchThen).
class LauncherTest : public ::testing::TestWithParam<StartSite> {
protected:
    void SetUp() override { launcher_ = makeLauncher("/usr/bin:/bin"); }

    // With the Helper parameter the helper is forked right here and keeps the environment of this
    // moment. A test that changes the environment must therefore make a new launcher afterwards.
    std::unique_ptr<PosixProgramLauncher> makeLauncher(const std::string& searchPath) {
        auto launcher = std::make_unique<PosixProgramLauncher>(searchPath);
        if (GetParam() == StartSite::Helper) {
            launcher->UseHelper(ForkSpawnHelper("launcher-test"), {});
            EXPECT_TRUE(launcher->HasHelper());
        }
        return launcher;
    }
    std::filesystem::path script(const std::string& name, const std::string& body, bool executable = true) {
        const auto file = dir_.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
        return file;
    }
    // Gives both ways of starting the same synchronous shape. LaunchThen delivers its result
    // through a callback, so the helper path waits until the optional is filled; if that never
    // happens, the expectation fails and the caller gets a failed result instead of an empty
    // optional.
    ProgramStartResult launch(PosixProgramLauncher& launcher, const ProgramStart& start) {
        if (GetParam() == StartSite::Here) return launcher.Launch(start);
        std::optional<ProgramStartResult> result;
        launcher.LaunchThen(start, [&result](ProgramStartResult started) { result = std::move(started); });
        EXPECT_TRUE(testing::WaitUntil([&] { return result.has_value(); }));
        return result ? *result : ProgramNotStarted(StartUnknownError, "no result");
    }
    ProgramStartResult launch(const ProgramStart& start) { return launch(*launcher_, start); }
    // Uses work_ as the working directory, while script() writes into dir_. Keeping them apart
    // shows which of the two a path was resolved against.
    ProgramStartResult start(const std::string& file, std::optional<std::string> parameters = std::nullopt,
                             bool visible = false) {
        return launch({file, std::move(parameters), work_.path(), visible});
    }

    TempDir dir_;
    TempDir work_;
    // Declared last and so destroyed first, while both directories still exist.
    std::unique_ptr<PosixProgramLauncher> launcher_;
};

TEST_P(LauncherTest, StartsTheProgramWithSplitArgumentsInTheWorkingDirectory) {
    const auto out = dir_ / "out";
    // Writes the working directory, then one bracketed line per argument. The brackets make a
    // wrong split visible: "two words" must be one line, not two.
    const auto program = script("record", "pwd > " + out.string() + ".tmp; for a in \"$@\"; do echo \"[$a]\"; done >> " +
                                              out.string() + ".tmp; mv " + out.string() + ".tmp " + out.string());
    EXPECT_TRUE(start(program.string(), "one 'two words' \"three\"").ok());
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), work_.path().string() + "\n[one]\n[two words]\n[three]\n");
}

TEST_P(LauncherTest, HiddenProgramsLoseDisplayAndOutputVisibleOnesKeepTheDisplay) {
    ::setenv("DISPLAY", ":42", 1);
    launcher_ = makeLauncher("/usr/bin:/bin");  // a helper has the environment of its fork
    const auto hidden = dir_ / "hidden";
    const auto visible = dir_ / "visible";
    // ${DISPLAY-none} prints "none" only when the variable is unset; a merely emptied one would
    // give a blank line.
    const std::string body = "{ echo \"${DISPLAY-none}\"; readlink /proc/self/fd/1; } > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"";
    const auto program = script("probe", body);
    EXPECT_TRUE(start(program.string(), hidden.string(), false).ok());
    EXPECT_TRUE(start(program.string(), visible.string(), true).ok());
    ASSERT_TRUE(WaitForFile(hidden));
    ASSERT_TRUE(WaitForFile(visible));
    ::unsetenv("DISPLAY");
    // The second line names the .tmp file because the script's own redirection is in force when
    // readlink runs.
    EXPECT_EQ(ReadFile(hidden), "none\n" + visible.parent_path().string() + "/hidden.tmp\n");
    EXPECT_EQ(ReadFile(visible).substr(0, 4), ":42\n");
}

TEST_P(LauncherTest, ProgramRunsInItsOwnSessionAndIsReaped) {
    const auto out = dir_ / "sid";
    // ps pads the number with blanks; tr removes them so that the file can be compared with a
    // plain pid.
    const auto program = script("session", "ps -o sid= -p $$ | tr -d ' ' > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"");
    ASSERT_TRUE(start(program.string(), out.string()).ok());
    ASSERT_EQ(launcher_->running().size(), 1u);
    // Read before reaping, because the launcher forgets the pid once the program is collected.
    const pid_t child = launcher_->running().front();
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_NE(ReadFile(out), std::to_string(::getsid(0)) + "\n");
    // A session's id is the pid of the process that created it, so equality means the program
    // itself called for the new session.
    EXPECT_EQ(ReadFile(out), std::to_string(child) + "\n");  // it leads its own session
    ASSERT_TRUE(testing::WaitUntil([&] { return launcher_->ReapExited() == 0; }));
    // For an ended but unreaped child waitpid would return the pid, for a running one 0. Only -1
    // with ECHILD says that no such child is left.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_P(LauncherTest, FailuresGiveTheirDocumentStartCodes) {
    const auto garbage = dir_.write("garbage", std::string("\x01\x02\x03 not a program", 20));
    // Made executable so that the start gets past the permission check and fails on the content
    // instead.
    std::filesystem::permissions(garbage, std::filesystem::perms(0755));
    const auto busy = script("busy", "exit 0");
    // While a file is open for writing, Linux refuses to execute it with ETXTBSY. The stream must
    // live to the end of the test, and append mode leaves the script's text intact.
    std::ofstream keepOpenForWriting(busy, std::ios::app);

    struct Case {
        std::string file;
        std::optional<std::string> parameters;
        DocumentStartCode code;
    };
    // A missing file and a missing directory both fail with ENOENT but need different codes, and a
    // file used as a directory counts as a missing path. The last row pairs the busy file with an
    // unclosed quote: the parameter error wins, so parameters are split before the start is tried.
    const Case cases[] = {
        {(dir_ / "missing").string(), std::nullopt, StartFileNotFound},
        {(dir_ / "no-such-dir" / "prog").string(), std::nullopt, StartPathNotFound},
        {(dir_ / "garbage" / "prog").string(), std::nullopt, StartPathNotFound},
        {"", std::nullopt, StartFileNotFound},
        {"plandrel-no-such-program", std::nullopt, StartFileNotFound},
        {garbage.string(), std::nullopt, StartBadExecutable},
        {busy.string(), std::nullopt, StartSharingViolation},
        {busy.string(), "'unbalanced", StartUnknownError},
    };
    for (const auto& c : cases) {
        const ProgramStartResult result = start(c.file, c.parameters);
        EXPECT_FALSE(result.ok()) << c.file;
        EXPECT_EQ(result.code(), c.code) << c.file;
    }
    // Where a system call failed, its words come along; a bad parameter text has none.
    EXPECT_EQ(start((dir_ / "missing").string()).error(), std::strerror(ENOENT));
    EXPECT_EQ(start(busy.string()).error(), std::strerror(ETXTBSY));
    EXPECT_EQ(start(busy.string(), "'unbalanced").error(), "");
}

TEST_P(LauncherTest, RelativePathsAreTakenFromTheWorkingDirectory) {
    const auto out = dir_ / "relative";
    // Lies in the working directory of the start, not in that of the test process, so "./here.sh"
    // is found only if the path is taken from the former.
    const auto program = work_.write("here.sh", "#!/bin/sh\necho ok > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n");
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    EXPECT_TRUE(start("./here.sh", out.string()).ok());
    EXPECT_TRUE(WaitForFile(out));
}

TEST_P(LauncherTest, DocumentsGoToTheOpenerOrFailWithoutOne) {
    const auto document = dir_.write("report.txt", "text");
    TempDir openerDir;
    const auto opened = dir_ / "opened";
    const auto opener = openerDir.write("xdg-open", "#!/bin/sh\necho \"$@\" > " + opened.string() + ".tmp; mv " +
                                                        opened.string() + ".tmp " + opened.string() + "\n");
    std::filesystem::permissions(opener, std::filesystem::perms(0755));

    // The directory with the fake xdg-open comes first in the search path, so it is chosen before
    // an installed one.
    const auto withOpener = makeLauncher(openerDir.path().string() + ":/usr/bin:/bin");
    const ProgramStartResult opening = launch(*withOpener, {document.string(), "ignored", work_.path(), false});
    EXPECT_TRUE(opening.ok());
    EXPECT_TRUE(opening.value().throughOpener);
    ASSERT_TRUE(WaitForFile(opened));
    // The opener echoes all its arguments. Just the document's path arrives, so the parameter text
    // "ignored" was dropped.
    EXPECT_EQ(ReadFile(opened), document.string() + "\n");

    TempDir emptyDir;
    // The search path holds a single empty directory. The document itself exists, so the failure
    // can only concern the opener.
    const auto withoutOpener = makeLauncher(emptyDir.path().string());
    const ProgramStartResult unopened = launch(*withoutOpener, {document.string(), std::nullopt, work_.path(), false});
    EXPECT_FALSE(unopened.ok());
    EXPECT_EQ(unopened.code(), StartNoAssociation);
}

TEST_P(LauncherTest, CapturedOutputAndHowEachProgramEnded) {
    const auto talker = script("talker", "echo out; echo err >&2; exit 3");
    const auto victim = script("victim", "kill -KILL $$");
    ProgramStart start{talker.string(), std::nullopt, work_.path(), false, true};
    const ProgramStartResult talking = launch(start);
    ASSERT_TRUE(talking.ok());
    // The caller owns this descriptor, reads it to the end and closes it below.
    ASSERT_GE(talking.value().output, 0);
    start.file = victim.string();
    start.captureOutput = false;
    const ProgramStartResult killed = launch(start);
    EXPECT_EQ(killed.value().output, -1);

    std::map<pid_t, ChildExit> ended;
    // CollectExited reports an ended program once, and the two may end in different polls, so the
    // results are gathered in a map until both are there.
    ASSERT_TRUE(testing::WaitUntil([&] {
        for (const ChildExit& exit : launcher_->CollectExited()) ended[exit.pid] = exit;
        return ended.size() == 2;
    }));
    EXPECT_TRUE(ended[talking.value().pid].exitedNormally());
    EXPECT_EQ(ended[talking.value().pid].exitStatus(), 3);
    EXPECT_FALSE(ended[killed.value().pid].exitedNormally());
    EXPECT_EQ(SignalName(ended[killed.value().pid].signal()), "SIGKILL");

    std::string output;
    char buffer[64];
    // Reading works after the program has been collected, since its output waits in the
    // descriptor. The loop ends when read returns 0, once no writer is left.
    for (ssize_t n; (n = ::read(talking.value().output, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(talking.value().output);
    // Both streams share one descriptor, so the lines keep the order in which they were written.
    EXPECT_EQ(output, "out\nerr\n");
}

// Collecting takes every ended program of ours with its status, leaves the running ones
// and leaves an ended child of another part of the program to that part to reap.
TEST_P(LauncherTest, CollectingTakesOursThatEndedAndLeavesOthers) {
    const pid_t foreign = ::fork();
    if (foreign == 0) ::_exit(7);
    ASSERT_GT(foreign, 0);
    siginfo_t gone{};
    // Waits until the child can be reaped, but leaves it so. A collection that asked for any child
    // instead of its own pids would now be sure to take it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(foreign), &gone, WEXITED | WNOWAIT), 0);  // ended, not reaped

    // exec puts sleep in the shell's place under the same pid, so the later SIGKILL hits sleep
    // itself and leaves no orphan.
    const auto lasting = script("lasting", "exec sleep 60");
    const ProgramStartResult running = launch({lasting.string(), std::nullopt, work_.path(), false});
    ASSERT_TRUE(running.ok());
    std::map<pid_t, int> ours;  // pid -> exit status
    // Twenty different exit statuses, so a status credited to the wrong pid is noticed.
    for (int status = 0; status < 20; ++status) {
        const auto quitter = script("quitter" + std::to_string(status), "exit " + std::to_string(status));
        const ProgramStartResult started = launch({quitter.string(), std::nullopt, work_.path(), false});
        ASSERT_TRUE(started.ok());
        ours[started.value().pid] = status;
    }
    std::map<pid_t, int> ended;
    const auto collect = [&] {
        for (const ChildExit& exit : launcher_->CollectExited()) ended[exit.pid] = exit.exitStatus();
    };
    ASSERT_TRUE(testing::WaitUntil([&] {
        collect();
        // Uses >= so that a pid too many ends the wait and fails in the comparison below, with
        // both maps printed.
        return ended.size() >= ours.size();
    }));
    EXPECT_EQ(ended, ours);
    EXPECT_EQ(launcher_->running(), std::vector<pid_t>{running.value().pid});

    ::kill(running.value().pid, SIGKILL);
    ASSERT_TRUE(testing::WaitUntil([&] {
        collect();
        return ended.count(running.value().pid) > 0;
    }));
    EXPECT_TRUE(launcher_->running().empty());
    int status = 0;
    // Returns the pid only if the child is still unreaped after all the collecting above.
    EXPECT_EQ(::waitpid(foreign, &status, WNOHANG), foreign);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The names become the suffix of each case, such as StartsTheProgram.../ThroughHelper, so a
// failure tells which way of starting broke.
INSTANTIATE_TEST_SUITE_P(StartSites, LauncherTest, ::testing::Values(StartSite::Here, StartSite::Helper),
                         [](const auto& info) { return info.param == StartSite::Here ? "Here" : "ThroughHelper"; });

TEST(OpenerFailure, TheOpenersExitStatusIsTheDocumentStartCode) {
    const std::pair<int, std::optional<DocumentStartCode>> cases[] = {
        {0, std::nullopt}, {2, StartFileNotFound}, {3, StartNoAssociation}, {1, StartUnknownError}, {4, StartUnknownError}};
    // The second field is a raw wait status, which carries the exit status in its second byte: 3
    // << 8 is 768 and reads back as 3.
    for (const auto& [status, code] : cases) EXPECT_EQ(OpenerFailure({1, status << 8}), code) << status;
    // Unshifted, the number means death by that signal, so there is no exit status to translate.
    EXPECT_EQ(OpenerFailure({1, SIGKILL}), StartUnknownError);
}

TEST(DocumentStartCodeForErrno, MapsTheSystemErrorsOfAFailedStart) {
    // This function sees nothing but the errno, so ENOENT gives 2 here even though the launcher
    // tells a missing directory from a missing file. Errors without a code of their own, such as
    // E2BIG, give 0.
    const std::pair<int, int> cases[] = {{ENOENT, 2},  {ENOTDIR, 3}, {EACCES, 5},  {EPERM, 5}, {ENOMEM, 8},
                                         {ENOEXEC, 11}, {ETXTBSY, 26}, {E2BIG, 0}, {EIO, 0}};
    for (const auto& [error, code] : cases) EXPECT_EQ(DocumentStartCodeForErrno(error), code) << error;
}

}  // namespace
}  // namespace plandrel
