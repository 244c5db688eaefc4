// An append cut off at any byte (a crash, a power cut) is repaired by the next call; a
// file broken elsewhere is kept aside instead.

#include "common/event_log.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogRepair = LogDir;

// Builds the file that a partly written append would leave, once for each possible length, and
// lets the next append deal with it. Two entries stand before the cut and must survive in every
// case.
TEST_F(EventLogRepair, AppendCutOffAtAnyByteIsRepairedUpToTheLastCompleteEntry) {
    const std::vector<EventLogEntry> kept = {{"t1", "s1", "m1"}, {"t2", "s2", "m2"}};
    ASSERT_TRUE(RewriteLog(log, kept));
    const std::string whole = Slurp(log);
    const std::string base = whole.substr(0, whole.size() - 6);  // without </log>
    ASSERT_TRUE(AppendLogEntry(log, {"t3", "s3", "m3 <&>"}));
    // Everything the append wrote from the old closing tag onwards; cutting this string gives the
    // unfinished states.
    const std::string appended = Slurp(log).substr(base.size());  // the entry and </log>
    const std::size_t entryLength = appended.size() - 6;

    // The loop stops one byte short of the full length, so at least the last byte of the closing
    // tag is missing and there is always something to repair. Cut 0 leaves the two old entries
    // with no closing tag.
    for (std::size_t cut = 0; cut < appended.size(); ++cut) {
        // The second pass adds 4096 zero bytes behind the cut, which the repair has to drop along
        // with the unfinished entry.
        for (std::size_t zeros : {std::size_t{0}, std::size_t{4096}}) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes, " + std::to_string(zeros) + " zero bytes");
            Put(log, base + appended.substr(0, cut) + std::string(zeros, '\0'));
            const auto result = AppendLogEntry(log, {"t4", "s4", "m4"});
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(result.value().way, EventLogWriteWay::Repaired);
            EXPECT_TRUE(result.value().keptAside.empty());

            std::vector<EventLogEntry> expected = kept;
            // From this length on the third entry is complete and only the closing tag is damaged,
            // so the entry has to be kept. One byte less and its own end tag is unfinished, so it
            // is dropped.
            if (cut >= entryLength) expected.push_back({"t3", "s3", "m3 <&>"});
            expected.push_back({"t4", "s4", "m4"});
            const EventLogReading reading = ReadLog(log);
            ASSERT_EQ(reading.status, EventLogReadStatus::Read);
            EXPECT_EQ(reading.entries, expected);
        }
    }
    EXPECT_TRUE(KeptAside().empty());
}

// The end of the file is searched backwards in pieces: a log far longer than one piece,
// cut off behind a run of zero bytes longer than one piece, a "</entry>" across a border.
TEST_F(EventLogRepair, ACutOffLongLogIsRepairedWhateverThePiecesItIsReadIn) {
    std::vector<EventLogEntry> kept;
    for (int i = 0; i < 3000; ++i) kept.push_back({"t", "Task " + std::to_string(i), std::string(40, 'm')});
    ASSERT_TRUE(RewriteLog(log, kept));
    const std::string whole = Slurp(log);
    const std::string base = whole.substr(0, whole.size() - 6);
    const std::string shortCut = "<entry><time>t</ti";
    // 65532 bytes after the last "</entry>": the first piece read begins inside that tag.
    const std::string acrossBorder = "<entry><time>" + std::string(65532 - 13, 'x');
    const std::pair<std::string, std::size_t> cuts[] = {
        {shortCut, std::size_t{1} << 16}, {shortCut, (std::size_t{1} << 17) + 3}, {shortCut, 200000},
        {acrossBorder, 0}, {acrossBorder, 5},
    };
    for (const auto& [cut, zeros] : cuts) {
        SCOPED_TRACE(std::to_string(cut.size()) + " bytes cut off, " + std::to_string(zeros) + " zero bytes");
        Put(log, base + cut + std::string(zeros, '\0'));
        const auto result = AppendLogEntry(log, {"t", "s", "danach"});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, EventLogWriteWay::Repaired);
        std::vector<EventLogEntry> expected = kept;
        expected.push_back({"t", "s", "danach"});
        EXPECT_EQ(ReadLog(log).entries, expected);
    }
    EXPECT_TRUE(KeptAside().empty());
}

// The damage here is not just an unfinished last entry: text after a complete entry, a wrong end
// tag inside the first entry, and a second root after a finished document. Cutting off the tail
// could lose content, so the whole file must be preserved.
TEST_F(EventLogRepair, FileBrokenElsewhereIsKeptAsideNotRepaired) {
    const char* const broken[] = {
        "<log><entry><time>t</time><source>s</source><msg>m</msg></entry>garbage",
        "<log><entry><time>t</time><source>s</msg></entry><entry><time>",
        "<log><entry><time>t</time><source>s</source><msg>m</msg></entry></log><log>",
    };
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        // Clears what the previous row left, so that the count of one below speaks for this row
        // alone.
        for (const auto& aside : KeptAside()) std::filesystem::remove(aside);
        Put(log, content);
        const auto result = AppendLogEntry(log, {"t", "s", "m"});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, EventLogWriteWay::StartedAfresh);
        ASSERT_EQ(KeptAside().size(), 1u);
        EXPECT_EQ(Slurp(KeptAside().front()), content);
        EXPECT_EQ(ReadLog(log).entries, (std::vector<EventLogEntry>{{"t", "s", "m"}}));
    }
}

}  // namespace
}  // namespace plandrel::test
