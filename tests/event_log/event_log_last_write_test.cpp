// The mark of the last write in the lock file: a new process appends in place to a log
// the previous one left, and checks the log again whenever the mark does not describe
// the file, also when the previous writer died between changing the log and its mark.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/event_log.h"
#include "common/event_log_append_hook.h"
#include "common/event_log_lock.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogLastWrite = LogDir;

constexpr int kDiedAtStep = 77;

// Runs `body` in a child process (a program run of its own, with no memory of earlier
// writes) and returns its exit code, -1 when it did not exit.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Exit code of a child that appended: 10 + the way, 1 when it failed.
int AppendInChild(const std::filesystem::path& log, const EventLogEntry& entry) {
    return InChild([&] {
        const auto result = AppendLogEntry(log, entry);
        return result ? 10 + static_cast<int>(result.value().way) : 1;
    });
}

int BatchInChild(const std::filesystem::path& log, const std::vector<EventLogEntry>& entries) {
    return InChild([&] {
        const auto result = AppendLogEntries(log, entries, std::chrono::seconds(5));
        return result ? 10 + static_cast<int>(result.value().way) : 1;
    });
}

int Code(EventLogWriteWay way) { return 10 + static_cast<int>(way); }

EventLogAppendStep dieAt = EventLogAppendStep::Locked;

void DieAtChosenStep(EventLogAppendStep step) {
    if (step == dieAt) ::_exit(kDiedAtStep);
}

std::vector<std::string> Messages(const std::filesystem::path& log) {
    std::vector<std::string> messages;
    for (const auto& entry : ReadLog(log).entries) messages.push_back(entry.msg);
    return messages;
}

TEST_F(EventLogLastWrite, WriterDiesAtEveryStepAndTheNextRunAppendsInPlaceOrChecksAgain) {
    // Batches: the log and the dying write are entries written together.
    enum class Before { Reset, Appends, Batches, ForeignFile };
    struct Case {
        Before before;
        EventLogAppendStep step;
        EventLogWriteWay next;  // how the run after the dead writer appends
    };
    const Case cases[] = {
        {Before::Reset, EventLogAppendStep::Locked, EventLogWriteWay::AppendedInPlace},
        {Before::Reset, EventLogAppendStep::Appended, EventLogWriteWay::CheckedThenAppended},
        {Before::Reset, EventLogAppendStep::Stamped, EventLogWriteWay::AppendedInPlace},
        {Before::Appends, EventLogAppendStep::Locked, EventLogWriteWay::AppendedInPlace},
        {Before::Appends, EventLogAppendStep::Appended, EventLogWriteWay::CheckedThenAppended},
        {Before::Appends, EventLogAppendStep::Stamped, EventLogWriteWay::AppendedInPlace},
        {Before::Batches, EventLogAppendStep::Locked, EventLogWriteWay::AppendedInPlace},
        {Before::Batches, EventLogAppendStep::Appended, EventLogWriteWay::CheckedThenAppended},
        {Before::Batches, EventLogAppendStep::Stamped, EventLogWriteWay::AppendedInPlace},
        // The dying writer itself rewrites here: it finds no mark that fits.
        {Before::ForeignFile, EventLogAppendStep::Locked, EventLogWriteWay::Rewritten},
        {Before::ForeignFile, EventLogAppendStep::Appended, EventLogWriteWay::CheckedThenAppended},
        {Before::ForeignFile, EventLogAppendStep::Stamped, EventLogWriteWay::AppendedInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("before " + std::to_string(static_cast<int>(c.before)) + ", dies at step " +
                     std::to_string(static_cast<int>(c.step)));
        std::filesystem::remove(log);
        std::filesystem::remove(EventLogLock::LockFileOf(log));
        std::vector<std::string> want;
        switch (c.before) {
            case Before::Reset:
                ASSERT_EQ(InChild([&] { return ResetLog(log) ? 0 : 1; }), 0);
                want = {""};
                break;
            case Before::Appends:
                ASSERT_EQ(AppendInChild(log, {"t", "s", "a"}), Code(EventLogWriteWay::StartedAfresh));
                ASSERT_EQ(AppendInChild(log, {"t", "s", "b"}), Code(EventLogWriteWay::AppendedInPlace));
                want = {"a", "b"};
                break;
            case Before::Batches:
                ASSERT_EQ(BatchInChild(log, {{"t", "s", "a"}, {"t", "s", "b"}, {"t", "s", "c"}}),
                          Code(EventLogWriteWay::StartedAfresh));
                ASSERT_EQ(BatchInChild(log, {{"t", "s", "d"}, {"t", "s", "e"}}), Code(EventLogWriteWay::AppendedInPlace));
                want = {"a", "b", "c", "d", "e"};
                break;
            case Before::ForeignFile:
                Put(log, "<log>\n  <entry><time>t</time><source>s</source><msg>f</msg></entry>\n</log>\n");
                want = {"f"};
                break;
        }
        dieAt = c.step;
        std::vector<EventLogEntry> dying{{"t", "s", "dying"}};
        if (c.before == Before::Batches) dying.push_back({"t", "s", "dying too"});
        ASSERT_EQ(InChild([&] {
                      SetEventLogAppendHook(DieAtChosenStep);
                      AppendLogEntries(log, dying, std::chrono::seconds(5));
                      return 0;
                  }),
                  kDiedAtStep);
        if (c.step != EventLogAppendStep::Locked)
            for (const auto& entry : dying) want.push_back(entry.msg);

        EXPECT_EQ(AppendInChild(log, {"t", "s", "next"}), Code(c.next));
        want.push_back("next");
        EXPECT_EQ(Messages(log), want);
        EXPECT_TRUE(KeptAside().empty());
        // And the run after that trusts what the last one wrote.
        EXPECT_EQ(AppendInChild(log, {"t", "s", "after"}), Code(EventLogWriteWay::AppendedInPlace));
    }
}

TEST_F(EventLogLastWrite, FileChangedBehindTheMarkIsCheckedAgain) {
    struct Case {
        const char* what;
        void (*change)(const std::filesystem::path& log);
        EventLogWriteWay next;
    };
    const Case cases[] = {
        {"same size and time, other last entry",
         [](const std::filesystem::path& log) {
             struct stat before {};
             ASSERT_EQ(::stat(log.c_str(), &before), 0);
             std::string bytes = Slurp(log);
             bytes[bytes.rfind("b</msg>")] = 'c';
             Put(log, bytes);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
         },
         EventLogWriteWay::CheckedThenAppended},
        {"torn mark",
         [](const std::filesystem::path& log) {
             std::string mark = Slurp(EventLogLock::LockFileOf(log));
             ASSERT_GT(mark.size(), 10u);
             Put(EventLogLock::LockFileOf(log), mark.substr(0, mark.size() - 3));
         },
         EventLogWriteWay::CheckedThenAppended},
        {"empty mark", [](const std::filesystem::path& log) { Put(EventLogLock::LockFileOf(log), ""); },
         EventLogWriteWay::CheckedThenAppended},
        {"one bit of the mark flipped",
         [](const std::filesystem::path& log) {
             std::string mark = Slurp(EventLogLock::LockFileOf(log));
             mark[mark.size() / 2] ^= 1;
             Put(EventLogLock::LockFileOf(log), mark);
         },
         EventLogWriteWay::CheckedThenAppended},
        // What an older version left: a line of decimal numbers, which no longer reads.
        {"mark of the older format",
         [](const std::filesystem::path& log) {
             struct stat status {};
             ASSERT_EQ(::stat(log.c_str(), &status), 0);
             Put(EventLogLock::LockFileOf(log), "log-last-write 1 " + std::to_string(status.st_dev) + " " +
                                                   std::to_string(status.st_ino) + " " +
                                                   std::to_string(status.st_size) + " 0 0 0\n");
         },
         EventLogWriteWay::CheckedThenAppended},
        {"file replaced by a copy",
         [](const std::filesystem::path& log) {
             const std::string bytes = Slurp(log);
             std::filesystem::remove(log);
             Put(log, bytes);
         },
         EventLogWriteWay::CheckedThenAppended},
        // Not in the form this program saves: replaced by that form.
        {"line breaks between entries",
         [](const std::filesystem::path& log) {
             std::string bytes = Slurp(log);
             bytes.insert(bytes.find("<entry>"), "\n");
             Put(log, bytes);
         },
         EventLogWriteWay::Rewritten},
        {"an entry with an attribute",
         [](const std::filesystem::path& log) {
             std::string bytes = Slurp(log);
             bytes.replace(bytes.rfind("<entry>"), 7, "<entry a='1'>");  // saved with double quotes
             Put(log, bytes);
         },
         EventLogWriteWay::Rewritten},
        {"something after the closing tag",
         [](const std::filesystem::path& log) { Put(log, Slurp(log) + "<!-- -->"); },
         EventLogWriteWay::Rewritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        ASSERT_EQ(AppendInChild(log, {"t", "s", "a"}), Code(EventLogWriteWay::StartedAfresh));
        ASSERT_EQ(AppendInChild(log, {"t", "s", "b"}), Code(EventLogWriteWay::AppendedInPlace));
        c.change(log);
        EXPECT_EQ(AppendInChild(log, {"t", "s", "next"}), Code(c.next));
        EXPECT_EQ(Messages(log).size(), 3u);
        EXPECT_EQ(Slurp(log).substr(0, 5), "<log>");
    }
}

// The mark is rewritten where it stands, never truncated: a lock file longer than the mark
// (an older version's line) keeps its length, and the mark at its start still counts.
TEST_F(EventLogLastWrite, MarkIsUpdatedInPlaceWithoutTruncatingTheLockFile) {
    ASSERT_EQ(AppendInChild(log, {"t", "s", "a"}), Code(EventLogWriteWay::StartedAfresh));
    const auto lockFile = EventLogLock::LockFileOf(log);
    const std::string older = "log-last-write 1 " + std::string(300, '9') + "\n";
    Put(lockFile, older);
    struct stat before {};
    ASSERT_EQ(::stat(lockFile.c_str(), &before), 0);

    EXPECT_EQ(AppendInChild(log, {"t", "s", "b"}), Code(EventLogWriteWay::CheckedThenAppended));
    EXPECT_EQ(AppendInChild(log, {"t", "s", "c"}), Code(EventLogWriteWay::AppendedInPlace));
    struct stat after {};
    ASSERT_EQ(::stat(lockFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(Slurp(lockFile).substr(older.size() - 100), older.substr(older.size() - 100))
        << "the old line's end is still there, behind the mark";
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace plandrel::test
