// A log that another program wrote, in whatever well-formed layout, is read through once
// by the streaming pass: the next entry must leave exactly the bytes that loading the file
// whole, appending the entry and saving would leave, and the file must afterwards be one
// that appends go into in place.

#include <sys/stat.h>

#include "common/event_log.h"
#include "common/xml_document.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogForeign = LogDir;

const EventLogEntry kNext{"3.1.2027 12:00:00", "Backup", "Ausgeführt <&>"};

// What the tree would make of `bytes` with `entry` appended to its root.
std::string LoadedExtendedSaved(std::string_view bytes, const EventLogEntry& entry) {
    xml::Document document;
    EXPECT_TRUE(document.loadXML(bytes));
    xml::Node element = document.documentElement().appendChild(document.createElement("entry"));
    element.appendChild(document.createElement("time")).setText(entry.time);
    element.appendChild(document.createElement("source")).setText(entry.source);
    element.appendChild(document.createElement("msg")).setText(entry.msg);
    return document.xml(xml::Layout::Compact);
}

std::string Entry(std::string_view time, std::string_view source, std::string_view msg) {
    return "<entry><time>" + std::string(time) + "</time><source>" + std::string(source) + "</source><msg>" +
           std::string(msg) + "</msg></entry>";
}
const std::string kNextXml = Entry(kNext.time, kNext.source, "Ausgeführt &lt;&amp;&gt;");

TEST_F(EventLogForeign, EveryWellFormedLayoutGetsTheBytesOfLoadingExtendingAndSaving) {
    const std::string one = Entry("1.1.2027 10:00:00", "Backup", "Ausgeführt");
    const std::string two = Entry("1.1.2027 11:00:00", "PC1", "a &amp; b");
    struct Case {
        const char* what;
        std::string bytes;
        EventLogWriteWay way;
        std::string expected = {};  // empty: what the tree gives
    };
    const Case cases[] = {
        {"line break after </log>", "<log>" + one + two + "</log>\n", EventLogWriteWay::Rewritten},
        {"CRLF between entries", "<log>\r\n" + one + "\r\n" + two + "\r\n</log>\r\n", EventLogWriteWay::Rewritten},
        {"CRLF inside a message",
         "<log>" + Entry("t", "s", "Zeile 1\r\nZeile 2\rZeile 3") + "</log>", EventLogWriteWay::Rewritten},
        {"indented by an editor",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<log>\n  <entry>\n    <time>t</time>\n    <source>s</source>\n"
         "    <msg>m</msg>\n  </entry>\n</log>\n",
         EventLogWriteWay::Rewritten},
        {"comments everywhere",
         "<!-- vorne --><log><!-- a -->" + one + "<entry><time>t<!-- b --></time><source> <!-- c --> </source>"
         "<msg>x <!-- d --> y</msg></entry></log><!-- hinten -->",
         EventLogWriteWay::Rewritten},
        {"processing instructions", "<?xml version=\"1.0\"?><?style x?><log><?pi a?>" + one + "</log><?end?>",
         EventLogWriteWay::Rewritten},
        {"attributes with quotes, tabs and markup",
         "<log version='2' note=\"a&amp;b &lt; c > d &quot;q&quot; 'e'\tf&#10;g&#13;h\">" + one +
             "<entry id=\"7\"><time>t</time><source>s</source><msg>m</msg></entry></log>",
         EventLogWriteWay::Rewritten},
        {"attribute in our own quoting", "<log v=\"1\">" + one + "</log>", EventLogWriteWay::CheckedThenAppended},
        {"CDATA and references",
         "<log><entry><time>t</time><source><![CDATA[<roh> & ]]></source><msg>&#x41;&#66;&gt;&apos;&#13;</msg></entry>"
         "</log>",
         EventLogWriteWay::Rewritten},
        {"whitespace-only texts", "<log>\n<entry><time> </time><source>\t</source><msg>\n</msg></entry>\n</log>",
         EventLogWriteWay::Rewritten},
        // Written as references, blanks are text to the tree, wherever they stand.
        {"references to blanks",
         "<log>" + one + "&#10;<entry><time>&#32;<!-- c --></time><source>&#9; <x/></source><msg>m</msg></entry>"
         "</log>",
         EventLogWriteWay::Rewritten},
        {"empty elements written out", "<log><entry><time></time><source></source><msg></msg></entry></log>",
         EventLogWriteWay::Rewritten},
        {"empty root", "<log/>", EventLogWriteWay::Rewritten},
        {"empty root with an end tag", "<log></log>", EventLogWriteWay::CheckedThenAppended},
        // The tree keeps the line break until the entry follows it and drops it at the next
        // load; the file is made the form that stays as it is.
        {"root holding only a line break", "<log>\n</log>", EventLogWriteWay::Rewritten, "<log>" + kNextXml + "</log>"},
        {"document type without entities", "<!DOCTYPE log>\n<log>" + one + "</log>", EventLogWriteWay::Rewritten},
        {"byte order mark", "\xEF\xBB\xBF<log>" + one + "</log>", EventLogWriteWay::Rewritten},
        {"Latin-1 by its declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><log>" + Entry("t", "s", "Ausgef\xFChrt") + "</log>",
         EventLogWriteWay::Rewritten},
        {"other elements beside the entries", "<log><kopf>x</kopf>" + one + "<leer/></log>",
         EventLogWriteWay::CheckedThenAppended},
        {"already our form", "<log>" + one + two + "</log>", EventLogWriteWay::CheckedThenAppended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        Put(log, c.bytes);
        const auto result = AppendLogEntry(log, kNext);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, c.way);
        const std::string expected = c.expected.empty() ? LoadedExtendedSaved(c.bytes, kNext) : c.expected;
        EXPECT_EQ(Slurp(log), expected);
        EXPECT_TRUE(KeptAside().empty());
        // Now ours: the entry after it goes in place, over the closing tag. (Blanks that
        // were references are saved as they are and would be dropped by the next load:
        // the tree's own saving is not always what it loads again.)
        const auto after = AppendLogEntry(log, kNext);
        ASSERT_TRUE(after) << after.error();
        EXPECT_EQ(after.value().way, EventLogWriteWay::AppendedInPlace);
        EXPECT_EQ(Slurp(log), expected.substr(0, expected.size() - 6) + kNextXml + "</log>");
    }
}

// Long enough that texts, tags and whitespace runs straddle the pieces the file is read in.
TEST_F(EventLogForeign, ALongLogInAnotherLayoutComesOutAsTheTreeWouldSaveIt) {
    std::string bytes = "<?xml version=\"1.0\"?>\r\n<log>\r\n";
    for (int i = 0; i < 6000; ++i) {
        bytes += "  <entry>\r\n    <time>1.1.2027 10:00:" + std::to_string(i % 60) + "</time>\r\n    <source>Task " +
                 std::to_string(i) + "</source>\r\n    <msg>" + std::string(static_cast<std::size_t>(i % 97), 'x') +
                 " &amp; " + std::string(static_cast<std::size_t>(i % 13), ' ') + "</msg>\r\n  </entry>\r\n";
        if (i % 500 == 0) bytes += "<!--" + std::string(70000, 'k') + "-->";
    }
    bytes += "</log>\r\n";
    ASSERT_GT(bytes.size(), std::size_t{1} << 20);
    Put(log, bytes);
    const auto result = AppendLogEntry(log, kNext);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().way, EventLogWriteWay::Rewritten);
    EXPECT_EQ(Slurp(log), LoadedExtendedSaved(bytes, kNext));
}

// The streaming parser holds to XML where the tree loader is lenient: such a file is no
// log we may rewrite, so it is kept aside like any broken one.
TEST_F(EventLogForeign, WhatXmlDoesNotAllowIsKeptAsideWhole) {
    const std::string one = Entry("t", "s", "m");
    const std::string broken[] = {
        "<log>" + Entry("t", "s", "&nbsp;") + "</log>",           // an entity nobody declared
        "<log a=\"1\" a=\"2\">" + one + "</log>",                  // an attribute twice
        "<log>" + Entry("t", "s", "Ausgef\xFChrt") + "</log>",    // Latin-1 without a declaration
        "<log>" + one + "</log>\n<log>" + one + "</log>",          // two roots
    };
    for (const std::string& bytes : broken) {
        SCOPED_TRACE(bytes);
        for (const auto& aside : KeptAside()) std::filesystem::remove(aside);
        Put(log, bytes);
        const auto result = AppendLogEntry(log, kNext);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result.value().way, EventLogWriteWay::StartedAfresh);
        ASSERT_EQ(KeptAside().size(), 1u);
        EXPECT_EQ(Slurp(KeptAside().front()), bytes);
        EXPECT_EQ(ReadLog(log).entries, std::vector<EventLogEntry>{kNext});
    }
}

// Entities of the document's own type are expanded, and the log keeps their text.
TEST_F(EventLogForeign, EntitiesOfAnInternalDocumentTypeKeepTheirText) {
    Put(log, "<!DOCTYPE log [<!ENTITY firma \"Brisel &amp; Co\"><!ATTLIST entry art CDATA \"normal\">]>"
             "<log>" + Entry("t", "&firma;", "m") + "</log>");
    const auto result = AppendLogEntry(log, kNext);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().way, EventLogWriteWay::Rewritten);
    // The default attribute of the document type is none of the file's: it is not written.
    EXPECT_EQ(Slurp(log), "<log>" + Entry("t", "Brisel &amp; Co", "m") + kNextXml + "</log>");
}

// A file is replaced only when it changes: our own form keeps its inode, so a reader
// following it from an offset carries on.
TEST_F(EventLogForeign, AFileAlreadyInOurFormIsNotReplaced) {
    Put(log, "<log>" + Entry("t", "s", "m") + "</log>");
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    const EventLogReading first = ReadLog(log);
    ASSERT_TRUE(AppendLogEntry(log, kNext));
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    const auto since = ReadLogSince(log, first.endOffset);
    ASSERT_TRUE(since);
    EXPECT_EQ(since->entries, std::vector<EventLogEntry>{kNext});
    // The form written aside to compare was thrown away.
    for (const auto& item : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(item.path().filename().string().starts_with(".log.xml.")) << item.path();
}

}  // namespace
}  // namespace plandrel::test
