// AppendLogEntry: the document form, the fallbacks for unusable files and
// the in-place append that must give the same bytes as loading, extending and saving.

#include <sys/stat.h>

#include "common/event_log.h"
#include "common/event_log_time.h"
#include "common/xml_document.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogWrite = LogDir;

// std::tm counts years from 1900 and months from 0, so December 2026 is tm_year 126 and tm_mon 11.
// LogTimeText turns this value into "14.12.2026 23:23:15", the text the expectations below spell
// out.
const std::tm kAfternoon = [] {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 23;
    t.tm_min = 23;
    t.tm_sec = 15;
    return t;
}();

TEST_F(EventLogWrite, FirstCallCreatesTheLogInItsExactForm) {
    AppendLogEntry(log, {LogTimeText(kAfternoon), "Backup", "Ausgeführt"});
    // The whole file is compared, so an XML declaration, indentation or a line break at the end
    // would already fail here.
    EXPECT_EQ(Slurp(log),
              "<log><entry><time>14.12.2026 23:23:15</time><source>Backup</source>"
              "<msg>Ausgeführt</msg></entry></log>");
}

TEST_F(EventLogWrite, SecondCallAppendsAfterTheFirst) {
    AppendLogEntry(log, {LogTimeText(kAfternoon), "zorbex", " [plandrel Dienst gestartet]"});
    AppendLogEntry(log, {LogTimeText(kAfternoon), "Backup", "Ausgeführt"});
    // The new entry goes in before the closing root tag, which keeps the entries in the order of
    // the calls. The blank at the start of the first message must survive as well.
    EXPECT_EQ(Slurp(log),
              "<log><entry><time>14.12.2026 23:23:15</time><source>zorbex</source>"
              "<msg> [plandrel Dienst gestartet]</msg></entry>"
              "<entry><time>14.12.2026 23:23:15</time><source>Backup</source>"
              "<msg>Ausgeführt</msg></entry></log>");
}

TEST_F(EventLogWrite, UnparsableFileIsKeptAsideAndReplacedByTheNewEntryAlone) {
    Put(log, "abc");
    const auto result = AppendLogEntry(log, {"t", "s", "m"});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().way, EventLogWriteWay::StartedAfresh);
    EXPECT_EQ(Slurp(log), "<log><entry><time>t</time><source>s</source><msg>m</msg></entry></log>");
    const auto aside = KeptAside();
    ASSERT_EQ(aside.size(), 1u);
    // The result names the file the old bytes went to, so a caller can report where they are.
    EXPECT_EQ(result.value().keptAside, aside.front());
    EXPECT_EQ(Slurp(aside.front()), "abc");

    // A second broken file on the same second gets a name of its own.
    Put(log, "<log><entry>");
    // The append above left a good log, which this truncated one replaces. Its copy must not
    // overwrite the first one, hence two files in the end.
    ASSERT_TRUE(AppendLogEntry(log, {"t", "s", "m"}));
    EXPECT_EQ(KeptAside().size(), 2u);
}

TEST_F(EventLogWrite, MissingOrEmptyFileStartsAFreshLogWithNothingKeptAside) {
    // The first round has no file at all, the second one of zero bytes. Both start afresh just as
    // broken content does, but there are no old bytes to keep.
    for (bool empty : {false, true}) {
        // The first round leaves a log behind, which has to go before the second. Removing a file
        // that does not exist is no error, so the first round passes here too.
        std::filesystem::remove(log);
        if (empty) Put(log, "");
        const auto result = AppendLogEntry(log, {"t", "s", "m"});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, EventLogWriteWay::StartedAfresh);
        EXPECT_TRUE(KeptAside().empty());
    }
}

TEST_F(EventLogWrite, ResetPlaceholderIsFollowedByTheNextEntry) {
    ASSERT_TRUE(ResetLog(log));
    EXPECT_EQ(Slurp(log), "<log><entry><time/><source/><msg/></entry></log>");
    AppendLogEntry(log, {LogTimeText(kAfternoon), "Backup", "Ausgeführt"});
    // The placeholder is an entry like the others: it stays first in the log and is not replaced
    // by the first real one.
    EXPECT_EQ(Slurp(log),
              "<log><entry><time/><source/><msg/></entry>"
              "<entry><time>14.12.2026 23:23:15</time><source>Backup</source>"
              "<msg>Ausgeführt</msg></entry></log>");
}

TEST_F(EventLogWrite, MarkupAndLineBreaksAreEscapedAndReadBackUnchanged) {
    // XML readers turn a literal CR LF into a plain LF, so this message can only come back equal
    // if the CR is written as a character reference. The tab, the lone LF and the blank at the end
    // must also come through unchanged.
    const EventLogEntry tricky{"1.1.2027 00:00:01", "PC <eins> & \"zwei\"",
                               "a < b && c > d\r\nZeile 2\n ' \tEnde "};
    ASSERT_TRUE(AppendLogEntry(log, tricky));
    ASSERT_TRUE(AppendLogEntry(log, tricky));  // once rewritten, once in place
    const std::string bytes = Slurp(log);
    EXPECT_NE(bytes.find("a &lt; b &amp;&amp; c"), std::string::npos);
    // The message was checked above; this looks at the source, which needs the same escaping.
    EXPECT_EQ(bytes.find("<eins>"), std::string::npos);
    const EventLogReading reading = ReadLog(log);
    ASSERT_EQ(reading.status, EventLogReadStatus::Read);
    EXPECT_EQ(reading.entries, (std::vector<EventLogEntry>{tricky, tricky}));
}

TEST_F(EventLogWrite, ReadOnlyFileIsLeftAloneSilently) {
    ASSERT_TRUE(ResetLog(log));
    const std::string before = Slurp(log);
    // Only the file loses its write permission. The folder stays writable, so saving by renaming a
    // new file over the old one could still succeed; the comparisons of the bytes would show that.
    ASSERT_EQ(::chmod(log.c_str(), 0444), 0);
    AppendLogEntry(log, {LogTimeText(kAfternoon), "Backup", "Ausgeführt"});  // no exception, no entry
    EXPECT_EQ(Slurp(log), before);
    // The refusal is reported in the result and not thrown, which is why the call above can ignore
    // it.
    EXPECT_FALSE(AppendLogEntry(log, {"t", "s", "m"}));
    EXPECT_FALSE(ResetLog(log));
    EXPECT_EQ(Slurp(log), before);
}

TEST_F(EventLogWrite, UnwritableDirectoryLosesTheEntrySilently) {
    EXPECT_FALSE(AppendLogEntry(dir / "missing-folder" / kEventLogFileName, {LogTimeText(kAfternoon), "Backup", "Ausgeführt"}));
    // A missing folder is not created on the way: the entry is lost and the disk stays as it was.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

// What the plain algorithm gives: load the file, append the entry to its root, save.
std::string LoadExtendSave(const std::string& before, const EventLogEntry& entry) {
    xml::Document document;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(document.loadXML(before));
    xml::Node element = document.createElement("entry");
    // appendChild hands back the node it added, so the text goes into the new child and not into
    // the entry.
    element.appendChild(document.createElement("time")).setText(entry.time);
    element.appendChild(document.createElement("source")).setText(entry.source);
    element.appendChild(document.createElement("msg")).setText(entry.msg);
    document.documentElement().appendChild(element);
    return document.xml(xml::Layout::Compact);
}

TEST_F(EventLogWrite, InPlaceAppendsGiveExactlyTheLoadExtendSaveBytes) {
    // A log written by ResetLog is one the writer recognises, so even the first append below goes
    // in place.
    ASSERT_TRUE(ResetLog(log));
    // Each entry tries one thing: umlauts, brackets, three empty texts, markup beside a message of
    // nothing but blanks and line breaks, and a message of 100000 characters.
    const EventLogEntry entries[] = {
        {"14.12.2026 23:23:15", "Backup", "Ausgeführt"},
        {"15.12.2026", "PC-7", "Zeitüberschreitung [PC ist aus]"},
        {"", "", ""},
        {"x", "<&>", "\r\n\t  "},
        {"y", "Plandrel", std::string(100000, 'z')},
    };
    for (const auto& entry : entries) {
        // Read anew each round, so every append is measured against the file the previous one
        // left, and a wrong byte shows at the entry that caused it.
        const std::string before = Slurp(log);
        const auto result = AppendLogEntry(log, entry);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, EventLogWriteWay::AppendedInPlace);
        EXPECT_EQ(Slurp(log), LoadExtendSave(before, entry));
    }
}

// Entries written together give the bytes of writing them one after the other, whatever
// the file was before, and leave a log the next single append writes to in place.
TEST_F(EventLogWrite, EntriesWrittenTogetherGiveTheBytesOfAppendingEachInTurn) {
    // The loop below compares this pointer by address, not by text. That works because the table
    // copies kReset itself; a separate "reset" literal in a row need not match.
    constexpr const char* kReset = "reset";
    struct Case {
        const char* before;  // null: no file; kReset: a reset of ours
        EventLogWriteWay way;
        EventLogWriteWay next;  // how an entry after them goes in
    };
    constexpr auto kInPlace = EventLogWriteWay::AppendedInPlace;
    // The first two rows start from the same bytes. Only the origin differs: what ResetLog wrote
    // is extended at once, what Put wrote is checked first. The row with another root is the one
    // that never reaches the in-place form, because its root stays as it is.
    const Case cases[] = {
        {kReset, kInPlace, kInPlace},
        {"<log><entry><time/><source/><msg/></entry></log>", EventLogWriteWay::CheckedThenAppended, kInPlace},
        {nullptr, EventLogWriteWay::StartedAfresh, kInPlace},
        {"<log>\n  <entry><time>a</time><source>b</source><msg>c</msg></entry>\n</log>\n", EventLogWriteWay::Rewritten,
         kInPlace},
        {"<other/>", EventLogWriteWay::Rewritten, EventLogWriteWay::Rewritten},
        {"abc", EventLogWriteWay::StartedAfresh, kInPlace},
    };
    std::vector<EventLogEntry> burst;
    for (int i = 0; i < 50; ++i) burst.push_back({"t" + std::to_string(i), "Aufgabe <" + std::to_string(i) + ">", "&"});
    const auto single = dir / "single" / kEventLogFileName;
    // The folder has to be there first, since an append does not create one.
    std::filesystem::create_directory(single.parent_path());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.before ? test.before : "no file");
        // Both files get the same start. Removing them first clears what the previous row left and
        // gives the row without a file its missing one.
        for (const auto& file : {log, single}) {
            std::filesystem::remove(file);
            if (test.before == kReset)
                ASSERT_TRUE(ResetLog(file));
            else if (test.before)
                Put(file, test.before);
        }
        // Fifty single appends produce the reference that the one joint call below has to match
        // byte for byte.
        for (const auto& entry : burst) ASSERT_TRUE(AppendLogEntry(single, entry));
        const auto together = AppendLogEntries(log, burst, std::chrono::milliseconds(100));
        ASSERT_TRUE(together) << together.error();
        EXPECT_EQ(together.value().way, test.way);
        EXPECT_EQ(Slurp(log), Slurp(single));
        // This must come after the comparison, because it extends only one of the two files.
        const auto next = AppendLogEntry(log, {"n", "s", "m"});
        ASSERT_TRUE(next) << next.error();
        EXPECT_EQ(next.value().way, test.next);
    }
    for (const auto& file : KeptAside()) std::filesystem::remove(file);
    // An empty list is a success with nothing to write, not an error.
    EXPECT_TRUE(AppendLogEntries(log, {}, std::chrono::milliseconds(100)));
}

TEST_F(EventLogWrite, FileChangedByAnotherProgramIsLoadedWhole) {
    // This makes the log one of the writer's own, so the Put below really is a change behind its
    // back.
    ASSERT_TRUE(AppendLogEntry(log, {"t", "s", "m"}));
    // Indented by hand: the in-place form would keep the indentation, a full load does not.
    Put(log, "<?xml version=\"1.0\"?>\n<log>\n  <entry><time>t</time><source>s</source><msg>m</msg></entry>\n</log>");
    const auto result = AppendLogEntry(log, {"t2", "s2", "m2"});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().way, EventLogWriteWay::Rewritten);
    // The declaration and the indentation are gone: the load drops them and the save writes the
    // compact form. That is why the next append can go in place again.
    EXPECT_EQ(Slurp(log),
              "<log><entry><time>t</time><source>s</source><msg>m</msg></entry>"
              "<entry><time>t2</time><source>s2</source><msg>m2</msg></entry></log>");
    EXPECT_EQ(AppendLogEntry(log, {"t3", "s3", "m3"}).value().way, EventLogWriteWay::AppendedInPlace);
}

TEST_F(EventLogWrite, WellFormedFileWithAnotherRootGetsTheEntryUnderThatRoot) {
    Put(log, "<other/>");
    const auto result = AppendLogEntry(log, {"t", "s", "m"});
    ASSERT_TRUE(result) << result.error();
    // The entry goes under whatever root the file has. Only content that cannot be parsed is
    // replaced by a fresh log.
    EXPECT_EQ(Slurp(log), "<other><entry><time>t</time><source>s</source><msg>m</msg></entry></other>");
}

TEST_F(EventLogWrite, RewriteKeepsTheModeOfTheFile) {
    ASSERT_TRUE(ResetLog(log));
    // 0664 lets the group write, which a new file under the common umask 022 would not, so a
    // rewrite that lost the old mode would show.
    ASSERT_EQ(::chmod(log.c_str(), 0664), 0);
    // Not ours any more, and not in our form either (a line break): loaded and saved whole.
    Put(log, "<log>\n<entry><time/><source/><msg/></entry></log>");
    ASSERT_EQ(AppendLogEntry(log, {"t", "s", "m"}).value().way, EventLogWriteWay::Rewritten);
    struct stat status {};
    ASSERT_EQ(::stat(log.c_str(), &status), 0);
    // st_mode also holds the file type; the mask leaves the permission bits alone.
    EXPECT_EQ(status.st_mode & 0777, 0664u);
}

}  // namespace
}  // namespace plandrel::test
