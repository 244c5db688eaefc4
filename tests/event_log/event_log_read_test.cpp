// ReadLog and ReadLogSince: what the log page gets for each kind of file.

#include "common/event_log.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogRead = LogDir;

// Each row puts one kind of file in place and states which status ReadLog must give and how many
// entries it must deliver. In the row "entry without msg" the first entry is complete, yet the
// expected count is 0: one incomplete entry makes the whole reading come back without entries.
TEST_F(EventLogRead, TellsEntriesSilenceAndErrorsApart) {
    // A null content marks the row for which no file is written at all; the row with "" does write
    // a file, of zero bytes.
    const char* const kMissing = nullptr;
    const struct {
        const char* name;
        const char* content;
        EventLogReadStatus status;
        std::size_t entries;
    } cases[] = {
        {"missing", kMissing, EventLogReadStatus::Unparsable, 0},
        {"empty", "", EventLogReadStatus::Unparsable, 0},
        {"not XML", "abc", EventLogReadStatus::Unparsable, 0},
        {"cut off", "<log><entry><time>t</time>", EventLogReadStatus::Unparsable, 0},
        {"two roots", "<log/><log/>", EventLogReadStatus::Unparsable, 0},
        {"empty root", "<log/>", EventLogReadStatus::NoEntries, 0},
        {"root with other children", "<log><eintrag/></log>", EventLogReadStatus::NoEntries, 0},
        {"other root", "<x><entry><time/><source/><msg/></entry></x>", EventLogReadStatus::NoEntries, 0},
        {"entry without msg", "<log><entry><time/><source/><msg/></entry><entry><time/><source/></entry></log>",
         EventLogReadStatus::EntryIncomplete, 0},
        {"placeholder", "<log><entry><time/><source/><msg/></entry></log>", EventLogReadStatus::Read, 1},
        {"indented by hand", "<?xml version=\"1.0\"?>\n<log>\n <entry>\n  <time>t</time>\n  <source>s</source>\n"
                             "  <msg>m</msg>\n </entry>\n</log>\n",
         EventLogReadStatus::Read, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "missing" row could meet a file, and a row would depend on what the one
        // before it left.
        std::filesystem::remove(log);
        if (c.content) Put(log, c.content);
        const EventLogReading reading = ReadLog(log);
        EXPECT_EQ(reading.status, c.status);
        EXPECT_EQ(reading.entries.size(), c.entries);
        // Only these two statuses carry an error text. Unparsable leaves the error empty just as
        // Read does, so a caller has to look at the status and not at the text to notice a
        // failure.
        const bool explained = c.status == EventLogReadStatus::NoEntries ||
                               c.status == EventLogReadStatus::EntryIncomplete;
        EXPECT_EQ(!reading.error.empty(), explained) << reading.error;
    }
}

// Entries are counted from 1 in the message: the first entry is complete, the second has no
// source, and so the text names entry 2.
TEST_F(EventLogRead, EntryLackingAChildIsNamedInTheError) {
    Put(log, "<log><entry><time/><source/><msg/></entry><entry><time/><msg/></entry></log>");
    EXPECT_EQ(ReadLog(log).error, "Dem Eintrag 2 fehlt das Element 'source'.");
}

TEST_F(EventLogRead, EntriesComeInFileOrderWithTheirTexts) {
    const std::vector<EventLogEntry> written = {
        {"1", "A", "eins"}, {"2", "B", "zwei"}, {"3", "C", "drei <&>"}};
    ASSERT_TRUE(RewriteLog(log, written));
    const EventLogReading reading = ReadLog(log);
    ASSERT_EQ(reading.status, EventLogReadStatus::Read);
    EXPECT_EQ(reading.entries, written);
    // endOffset is the byte position just behind the last entry, where the closing root tag
    // begins. ReadLogSince takes this value as its starting point.
    EXPECT_EQ(reading.endOffset, Slurp(log).size() - std::string("</log>").size());
}

// Follows a reader that keeps the endOffset of each reading and hands it to the next call. An
// append puts its entry where the closing tag stood, so the old offset is exactly where the new
// entry begins. After the reset the file has 48 bytes and the offset is 42, six bytes before the
// end.
TEST_F(EventLogRead, ReadSinceGivesOnlyWhatWasAppended) {
    ASSERT_TRUE(ResetLog(log));
    const EventLogReading first = ReadLog(log);
    ASSERT_EQ(first.status, EventLogReadStatus::Read);

    const auto nothingNew = ReadLogSince(log, first.endOffset);
    ASSERT_TRUE(nothingNew);
    EXPECT_TRUE(nothingNew->entries.empty());
    // With nothing new the offset must stay put, or the next call would start in the wrong place.
    EXPECT_EQ(nothingNew->endOffset, first.endOffset);

    ASSERT_TRUE(AppendLogEntry(log, {"t1", "s1", "m1"}));
    ASSERT_TRUE(AppendLogEntry(log, {"t2", "s2", "m2"}));
    const auto appended = ReadLogSince(log, first.endOffset);
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->entries, (std::vector<EventLogEntry>{{"t1", "s1", "m1"}, {"t2", "s2", "m2"}}));

    ASSERT_TRUE(AppendLogEntry(log, {"t3", "s3", "m3"}));
    // Starting from the offset of the second reading leaves out t1 and t2, which that reading
    // already delivered.
    const auto third = ReadLogSince(log, appended->endOffset);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->entries, (std::vector<EventLogEntry>{{"t3", "s3", "m3"}}));
}

TEST_F(EventLogRead, ReadSinceRefusesAFileThatDoesNotContinueThere) {
    ASSERT_TRUE(RewriteLog(log, {{"t1", "s1", "m1"}, {"t2", "s2", "m2"}}));
    const EventLogReading reading = ReadLog(log);
    // The two entries take 62 bytes each, so the remembered offset is 5 + 124 = 129, while the
    // file after the reset has only 48 bytes.
    ASSERT_TRUE(ResetLog(log));  // shorter now
    EXPECT_FALSE(ReadLogSince(log, reading.endOffset));
    EXPECT_FALSE(ReadLogSince(log, 0));
    // Offset 3 lies inside the opening root tag.
    EXPECT_FALSE(ReadLogSince(log, 3));  // not after an entry
    Put(log, "<log><entry><time/><source/><msg/></entry>xx</log>");
    EXPECT_FALSE(ReadLogSince(log, 35));
    std::filesystem::remove(log);
    EXPECT_FALSE(ReadLogSince(log, reading.endOffset));
}

}  // namespace
}  // namespace plandrel::test
