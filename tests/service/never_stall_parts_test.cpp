// The small parts that keep the service's thread free and honest: the task index, the
// journal mirror's escapes, the log writer that does not wait for another program's lock,
// and the evaluation timer on the turn of the second.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "common/event_log.h"
#include "common/event_log_append_hook.h"
#include "common/event_log_lock.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/results/mirror_text.h"
#include "service/schedule/second_timer.h"
#include "service/results/service_log.h"
#include "service/schedule/task_index.h"
#include "tests/common/temp_dir.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using testing::TempDir;
using testing::WaitUntil;

TEST(TaskIndex, LookupsTakeTheLastRecordOfANameTheLogMailTheFirstExactCase) {
    TaskTable table(4);
    table[0] = {.name = "Backup", .exe = "first"};
    table[1] = {.name = "backup", .exe = "other case"};
    table[2] = {.name = "Backup", .exe = "last"};
    table[3] = {.name = "Alone", .exe = "alone"};
    const TaskIndex index(table);
    EXPECT_EQ(index.Last("Backup")->exe, "last");
    EXPECT_EQ(index.First("Backup")->exe, "first");
    EXPECT_EQ(index.Last("backup")->exe, "other case");
    EXPECT_EQ(index.First("Alone"), index.Last("Alone"));
    EXPECT_EQ(index.Last("BACKUP"), nullptr);
    EXPECT_EQ(index.First(""), nullptr);
    // The chain a switch by name follows: every task of the name once, in index order.
    EXPECT_EQ(index.FirstNamed("Backup"), 0);
    EXPECT_EQ(index.FirstOf(2), 0);
    EXPECT_EQ(index.NextOf(0), 2);
    EXPECT_EQ(index.NextOf(2), -1);
    EXPECT_EQ(index.FirstOf(1), 1);
    EXPECT_EQ(index.NextOf(1), -1);
    EXPECT_FALSE(index.FirstNamed("BACKUP"));
}

// Enough names that they crowd each other in the index: every one still finds its own
// records and its chain, and a name that is not there finds nothing.
TEST(TaskIndex, ThousandsOfNamesEachFindTheirOwnChain) {
    constexpr int kNames = 3001;
    TaskTable table(3 * kNames);
    for (int i = 0; i < 3 * kNames; ++i) table[static_cast<std::size_t>(i)].name = "task " + std::to_string(i % kNames);
    const TaskIndex index(table);
    for (int n = 0; n < kNames; ++n) {
        const std::string name = "task " + std::to_string(n);
        ASSERT_EQ(index.FirstNamed(name), n) << name;
        ASSERT_EQ(index.First(name), &table[static_cast<std::size_t>(n)]);
        ASSERT_EQ(index.Last(name), &table[static_cast<std::size_t>(n + 2 * kNames)]);
        ASSERT_EQ(index.NextOf(n), n + kNames);
        ASSERT_EQ(index.NextOf(n + kNames), n + 2 * kNames);
        ASSERT_EQ(index.NextOf(n + 2 * kNames), -1);
        ASSERT_EQ(index.FirstOf(n + 2 * kNames), n);
        ASSERT_EQ(index.Last("task " + std::to_string(n + kNames)), nullptr);
    }
    EXPECT_EQ(TaskIndex().Last("task 1"), nullptr) << "an empty index finds nothing";
}

// The backslash is escaped too. Otherwise a text holding a backslash and an n would look the same
// in the journal as one holding a real line break. Control bytes without a short form become \x
// and two hex digits, as 0x7f becomes \x7f.
TEST(MirrorText, OneEntryIsOneJournalLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ausgeführt", "Ausgeführt"},
        {"zwei\nZeilen", "zwei\\nZeilen"},
        {"tab\there", "tab\\there"},
        {"cr\r", "cr\\r"},
        {"\x1b[31mrot", "\\x1b[31mrot"},
        {"del\x7f", "del\\x7f"},
        {"C:\\pfad", "C:\\\\pfad"},
        {"falsch\\nZeile", "falsch\\\\nZeile"},
    };
    for (const auto& [text, mirrored] : cases) EXPECT_EQ(EscapeForJournal(text), mirrored) << text;
}

// Reads the log file back as "source|message" in file order, so one comparison covers both content
// and order.
std::vector<std::string> Entries(const std::filesystem::path& logFile) {
    std::vector<std::string> entries;
    for (const auto& entry : ReadLog(logFile).entries) entries.push_back(entry.source + "|" + entry.msg);
    return entries;
}

// dir_ is declared before mirror_ because the file is opened inside it. The destructor body closes
// the file before dir_ goes. A ServiceLog local to a test is gone by then, so it cannot write to a
// closed stream.
class ServiceLogTest : public ::testing::Test {
protected:
    std::string Mirrored() {
        // The text is read back by path, so whatever the stream still buffers has to reach the
        // file first.
        std::fflush(mirror_);
        return testing::ReadFile(dir_ / "mirror.txt");
    }
    SystemClock clock_;
    TempDir dir_;
    std::FILE* mirror_ = std::fopen((dir_ / "mirror.txt").c_str(), "w");
    ~ServiceLogTest() override { std::fclose(mirror_); }
};

TEST_F(ServiceLogTest, ALockHeldElsewhereKeepsEntriesInOrderWithoutWaitingForIt) {
    const auto logFile = dir_ / kEventLogFileName;
    ServiceLogSetup setup{dir_.path(), mirror_, std::chrono::milliseconds(20), std::chrono::milliseconds(50)};
    int lost = 0;
    setup.entryLost = [&lost] { ++lost; };
    ServiceLog log(clock_, std::move(setup));
    log.Write("eins", "vorher");
    auto held = EventLogLock::Acquire(logFile, EventLogLock::Mode::Exclusive, std::chrono::milliseconds(100));
    ASSERT_TRUE(held);

    const auto before = std::chrono::steady_clock::now();
    log.Write("zwei", "gesperrt");
    log.Write("drei", "dahinter");
    // The turn wrote "eins": these two go together when the loop comes round.
    QCoreApplication::processEvents();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(log.Kept(), 2u);
    EXPECT_NE(Mirrored().find("zwei: gesperrt [" + ServiceStrings().text(ServiceText::LogEntryWaitsForLock) + "]"),
              std::string::npos);

    held.reset();
    ASSERT_TRUE(WaitUntil([&] { return log.Kept() == 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(Entries(logFile),
              (std::vector<std::string>{"eins|vorher", "zwei|gesperrt", "drei|dahinter"}));
    EXPECT_EQ(lost, 0) << "an entry that waited is not lost";
}

// A log.xml of another program is read through on a thread of its own: the entries wait
// in the queue, in order, and go in once the check is done, whether the service's loop
// takes the result or the log is closed first.
TEST_F(ServiceLogTest, ALogOfAnotherProgramIsCheckedAsideWhileEntriesWaitInOrder) {
    const auto logFile = dir_ / kEventLogFileName;
    std::string foreign = "<log>\n";
    for (int i = 0; i < 2000; ++i)
        foreign += "<entry><time>t</time><source>alt</source><msg>" + std::to_string(i) + "</msg></entry>\n";
    foreign += "</log>\n";
    std::vector<std::string> old;
    for (int i = 0; i < 2000; ++i) old.push_back("alt|" + std::to_string(i));
    const std::string broken = "abc";  // kept aside by the check

    for (const bool closeFirst : {false, true}) {
        for (const std::string& content : {foreign, broken}) {
            SCOPED_TRACE(std::string(closeFirst ? "closed during the check, " : "") + content.substr(0, 10));
            dir_.write(kEventLogFileName, content);
            {
                ServiceLog log(clock_, ServiceLogSetup{dir_.path(), mirror_});
                log.Write("eins", "erst");
                EXPECT_TRUE(log.Checking());
                log.Write("zwei", "dann");
                EXPECT_EQ(log.Kept(), 2u);
                EXPECT_NE(Mirrored().find("zwei: dann [" + ServiceStrings().text(ServiceText::LogEntryWaitsForCheck) + "]"),
                          std::string::npos);
                if (!closeFirst) {
                    ASSERT_TRUE(WaitUntil([&] { return log.Kept() == 0; }, std::chrono::seconds(10)));
                    EXPECT_FALSE(log.Checking());
                    log.Write("drei", "direkt");  // ours now: in place, nothing waits
                    EXPECT_EQ(log.Kept(), 0u);
                }
            }
            std::vector<std::string> expected = content == foreign ? old : std::vector<std::string>{};
            expected.insert(expected.end(), {"eins|erst", "zwei|dann"});
            if (!closeFirst) expected.push_back("drei|direkt");
            EXPECT_EQ(Entries(logFile), expected);
        }
    }
}

int appendsLocked = 0;
void CountAppends(EventLogAppendStep step) { appendsLocked += step == EventLogAppendStep::Locked; }

// A burst of entries in one turn of the loop, as a burst of starts gives: the first goes in
// at once, the rest with one append when the loop comes round, all of them in order, also
// when the configuration program reset the log in between.
TEST_F(ServiceLogTest, ABurstOfOneTurnGoesInWithOneAppendCompleteAndInOrder) {
    const auto logFile = dir_ / kEventLogFileName;
    ServiceLog log(clock_, ServiceLogSetup{dir_.path(), mirror_});
    SetEventLogAppendHook(CountAppends);
    appendsLocked = 0;
    log.Write("zorbex", "gestartet");
    EXPECT_EQ(Entries(logFile), (std::vector<std::string>{"zorbex|gestartet"}));
    std::vector<std::string> burst, mirrored;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Aufgabe " + std::to_string(i);
        log.Write(name, "Ausgeführt", i % 2 == 0);
        burst.push_back(name + "|Ausgeführt");
        if (i % 2 == 0) mirrored.push_back(name + ": Ausgeführt");
    }
    EXPECT_EQ(log.Kept(), burst.size());
    // The reset of the other program, in a process of its own.
    const pid_t resetter = ::fork();
    if (resetter == 0) ::_exit(ResetLog(logFile) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(resetter, &status, 0), resetter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(log.Kept(), 0u);
    EXPECT_EQ(appendsLocked, 2);
    std::vector<std::string> expected{"|"};  // what the reset left
    expected.insert(expected.end(), burst.begin(), burst.end());
    EXPECT_EQ(Entries(logFile), expected);
    // The mirror has the lines of the mirrored entries, in order, each once.
    const std::string lines = Mirrored();
    std::size_t at = lines.find("zorbex: gestartet");
    ASSERT_NE(at, std::string::npos);
    for (const auto& line : mirrored) {
        const std::size_t next = lines.find(line + "\n", at);
        ASSERT_NE(next, std::string::npos) << line;
        at = next;
    }
    EXPECT_EQ(lines.find("Aufgabe 1: "), std::string::npos);

    // The turn that wrote the burst counts as one that wrote; after a turn with nothing
    // to write, the first entry goes in at once again.
    QCoreApplication::processEvents();
    log.Write("zorbex", "danach");
    EXPECT_EQ(log.Kept(), 0u);
    EXPECT_EQ(appendsLocked, 3);
    SetEventLogAppendHook(nullptr);
}

TEST_F(ServiceLogTest, TheMirrorSaysWhyAnEntryWasNotWritten) {
    std::filesystem::create_directory(dir_ / kEventLogFileName);  // log.xml that is no file
    ServiceLogSetup setup{dir_.path(), mirror_};
    int lost = 0;
    setup.entryLost = [&lost] { ++lost; };
    ServiceLog log(clock_, std::move(setup));
    log.Write("Task\nname", "Text");
    EXPECT_EQ(log.Kept(), 0u);
    EXPECT_EQ(lost, 1) << "the metrics count it";
    const std::string mirrored = Mirrored();
    const std::string notWritten = FillPlaceholders(ServiceStrings().text(ServiceText::LogEntryNotWritten), {""});
    EXPECT_NE(mirrored.find("Task\\nname: Text [" + notWritten), std::string::npos) << mirrored;
    const std::string why =
        FillPlaceholders(SharedStrings().text(SharedText::LogNotRegularFile), {(dir_ / kEventLogFileName).string()});
    EXPECT_NE(mirrored.find(why), std::string::npos) << mirrored;
}

// The timer reads the wall time through a lambda that captures `wall` by reference, so the test
// moves its clock by assignment while the real waiting goes on.
TEST(SecondTimer, FiresJustAfterTheTurnOfTheWallClockSecondAndWaitsWhenTheClockWentBack) {
    using namespace std::chrono;
    const system_clock::time_point base{seconds(1'800'000'000)};
    system_clock::time_point wall = base + milliseconds(700);
    int ticks = 0;
    SecondTimer timer([&] { ++ticks; }, [&] { return wall; });
    timer.start();
    EXPECT_EQ(timer.armedFor(), base + seconds(1) + SecondTimer::kPastTheSecond);

    // The clock was set back while the timer slept: when it fires, the second it was
    // armed for has not come, so it evaluates nothing and waits for that turn again.
    wall = base + milliseconds(100);
    // The condition is never true, so this simply lets 600 ms pass. The timer fires within them,
    // reads 100 ms past the base and has 902 ms left to the same turn.
    WaitUntil([] { return false; }, milliseconds(600));  // past the first firing (302 ms)
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timer.armedFor(), base + seconds(1) + SecondTimer::kPastTheSecond);

    // The wall clock now stands exactly at the armed instant, which already counts as reached: one
    // tick, then the next second.
    wall = base + seconds(1) + SecondTimer::kPastTheSecond;
    ASSERT_TRUE(WaitUntil([&] { return ticks == 1; }, seconds(3)));
    EXPECT_EQ(timer.armedFor(), base + seconds(2) + SecondTimer::kPastTheSecond);
}

}  // namespace
}  // namespace plandrel
