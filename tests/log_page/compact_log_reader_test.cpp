// The quick one-pass reader must give exactly what the event log's full reader gives, for
// every file the service writes and for the odd ones it leaves to the full reader.
#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

#include "common/event_log.h"
#include "config_app/log_page/compact_log_reader.h"
#include "config_app/log_page/event_log_source.h"

namespace plandrel {
namespace {

// Copies the compact log out through size() and entry(), so that one EXPECT_EQ can compare it with
// the full reader's vector, order included.
std::vector<EventLogEntry> Entries(const CompactLog& log) {
    std::vector<EventLogEntry> entries;
    for (std::size_t i = 0; i < log.size(); ++i) entries.push_back(log.entry(i));
    return entries;
}

class CompactLogReaderTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return std::filesystem::path(dir.path().toStdString()) / "log.xml"; }
    // Truncates, so each case replaces the one before it. The stream is a temporary and closes at
    // the end of the statement, so the bytes are in the file before a reader opens it.
    void write(const std::string& xml) const { std::ofstream(file(), std::ios::binary | std::ios::trunc) << xml; }
    QTemporaryDir dir;
};

struct FileCase {
    const char* label;
    std::string xml;
    bool quick;  // the one-pass reader takes it itself
};

// Each text is read three ways from the same file: by the full reader, by the one-pass reader and
// by the page's source. The full reader sets the expected result, so no case needs its entries
// written down by hand.
TEST_F(CompactLogReaderTest, SameEntriesOutcomeAndOffsetAsTheFullReader) {
    const FileCase cases[] = {
        {"as the service writes it", "<log><entry><time>t1</time><source>s1</source><msg>m1</msg></entry>"
                                     "<entry><time>t2</time><source>s2</source><msg>m2</msg></entry></log>", true},
        {"the reset's empty entry", "<log><entry><time /><source /><msg /></entry></log>", true},
        {"empty elements written out", "<log><entry><time></time><source/><msg></msg></entry></log>", true},
        {"entities and character references",
         "<log><entry><time>a&amp;b</time><source>&lt;x&gt; &quot;q&quot; &apos;</source>"
         "<msg>&#228;&#x20AC;Ä</msg></entry></log>", true},
        {"declaration, blanks and line breaks",
         "<?xml version=\"1.0\"?>\n<log>\n  <entry>\n    <time>t</time>\n    <source>s</source>\n"
         "    <msg>m</msg>\n  </entry>\n</log>\n", true},
        {"children in another order", "<log><entry><msg>m</msg><time>t</time><source>s</source></entry></log>", true},
        {"blank-only text kept", "<log><entry><time> </time><source>s</source><msg>m</msg></entry></log>", true},
        {"a comment between entries", "<log><!-- x --><entry><time>t</time><source>s</source><msg>m</msg></entry></log>", false},
        {"CDATA", "<log><entry><time>t</time><source>s</source><msg><![CDATA[a<b]]></msg></entry></log>", false},
        {"an attribute", "<log><entry id=\"1\"><time>t</time><source>s</source><msg>m</msg></entry></log>", false},
        {"a missing child", "<log><entry><time>t</time><msg>m</msg></entry></log>", false},
        {"no entry", "<log></log>", false},
        {"another root", "<events><entry><time>t</time><source>s</source><msg>m</msg></entry></events>", false},
        {"cut off", "<log><entry><time>t</time><source>s</source><msg>m</msg></entry><entry><time>", false},
        {"empty file", "", false},
        {"carriage returns folded by XML", "<log><entry><time>t</time><source>s</source><msg>a\r\nb</msg></entry></log>", false},
        {"an unknown entity", "<log><entry><time>t</time><source>s</source><msg>&nbsp;</msg></entry></log>", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.xml);
        const EventLogReading full = ReadLog(file());
        const std::optional<LogReading> quick = ReadCompactLog(file());
        // Checked in both directions: a reader that takes a file it has to leave alone, such as
        // the one with CDATA, fails here just like one that gives up on a plain file.
        EXPECT_EQ(quick.has_value(), c.quick);
        if (quick) {
            ASSERT_EQ(full.status, EventLogReadStatus::Read);
            EXPECT_EQ(quick->outcome, LogReadOutcome::Read);
            EXPECT_EQ(Entries(quick->entries), full.entries);
            // The end offset has to agree as well, because a later incremental read starts from
            // it, whichever reader came first.
            EXPECT_EQ(quick->endOffset, full.endOffset);
        }
        // Whichever way, the page's source answers as the full reader does.
        const LogReading page = MakeEventLogSource()->readAll(file());
        // Compared for the broken files too: on a cut off or empty file the page has to hand on
        // the full reader's entries, offset and error text unchanged.
        EXPECT_EQ(Entries(page.entries), full.entries);
        EXPECT_EQ(page.endOffset, full.endOffset);
        EXPECT_EQ(page.error, full.error);
    }
}

TEST_F(CompactLogReaderTest, EntriesAcrossChunkBordersAndTheTailReadAfterwards) {
    // Far more than one read chunk, with texts of changing length so borders fall anywhere.
    std::vector<EventLogEntry> written{{"t0", "s0", "m0"}};
    std::string xml = "<log><entry><time>t0</time><source>s0</source><msg>m0</msg></entry>";
    for (int i = 1; i < 60'000; ++i) {
        // The source grows by 0 to 52 letters in turn, which shifts the following entries against
        // the chunk borders. Every eleventh message carries an entity, so a border can also fall
        // inside "&amp;".
        EventLogEntry entry{"t" + std::to_string(i), "Quelle " + std::string(static_cast<std::size_t>(i % 53), 'q'),
                            "Nachricht " + std::to_string(i * 7) + (i % 11 == 0 ? " &amp; mehr" : "")};
        xml += "<entry><time>" + entry.time + "</time><source>" + entry.source + "</source><msg>" + entry.msg + "</msg></entry>";
        // Runs only after the escaped text went into the XML, since the expected entry holds the
        // decoded one. For i = 11 the file says "Nachricht 77 &amp; mehr" and the reader must
        // return "Nachricht 77 & mehr".
        if (i % 11 == 0) entry.msg = "Nachricht " + std::to_string(i * 7) + " & mehr";
        written.push_back(entry);
    }
    write(xml + "</log>");
    const std::optional<LogReading> quick = ReadCompactLog(file());
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(Entries(quick->entries), written);

    // Appends with the service's own function to the file just read, so the offset is tried on a
    // real continuation of the log.
    ASSERT_TRUE(AppendLogEntry(file(), {"neu", "Quelle", "angehängt"}));
    const std::optional<EventLogReading> tail = ReadLogSince(file(), quick->endOffset);
    ASSERT_TRUE(tail.has_value()) << "the incremental read continues where the quick reader stopped";
    // Just the new entry may come back. An offset too early would repeat old entries, and one too
    // late would miss this one or find no valid continuation.
    EXPECT_EQ(tail->entries, (std::vector<EventLogEntry>{{"neu", "Quelle", "angehängt"}}));
}

}  // namespace
}  // namespace plandrel
