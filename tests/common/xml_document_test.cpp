/*
 * Pins down the XML wrapper that settings and log code build on: path queries, error behaviour,
 * tree building, and saving and loading. A query without a match gives a Nothing node, and it is
 * the use of that node that throws. Failed loads and saves come back as results with a reason,
 * while a malformed path or a wrong append throws Error. Files are written to a temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/xml_document.h"
#include "tests/common/temp_dir.h"

using plandrel::testing::ReadFile;
using plandrel::testing::TempDir;
using namespace plandrel::xml;

namespace {

// The second task has no min element, so the two tasks differ in shape as well as in values.
constexpr const char* kSettings =
    "<settings><front_settings><mail_subject>Alarm</mail_subject></front_settings>"
    "<task_list>"
    "<task><name>A</name><interval><sec>5</sec><min>-1</min></interval></task>"
    "<task><name>B</name><interval><sec>7</sec></interval></task>"
    "</task_list></settings>";

std::vector<std::string> texts(const NodeList& nodes) {
    std::vector<std::string> result;
    for (Node node : nodes) result.push_back(node.text());
    return result;
}

}  // namespace

// Covers an absolute path, a relative path from the document, and a relative path from a node,
// where "interval/sec" is looked up below that one task.
TEST(XmlDocument, SelectsByTheThreePathForms) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(kSettings));

    EXPECT_EQ(texts(doc.selectNodes("/settings/task_list/task/name")), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(doc.selectSingleNode("settings/front_settings").selectSingleNode("mail_subject").text(), "Alarm");

    const NodeList tasks = doc.selectNodes("/settings/task_list/task");
    ASSERT_EQ(tasks.length(), 2u);
    EXPECT_EQ(tasks.item(0).selectSingleNode("interval/sec").text(), "5");
    EXPECT_EQ(tasks.item(1).selectSingleNode("name").text(), "B");
    // An index past the end gives Nothing instead of failing; with two tasks, 2 is the first such
    // index.
    EXPECT_TRUE(tasks.item(2).isNothing());

    EXPECT_TRUE(doc.selectNodes("/settings/smtp/servers/server").empty());
    EXPECT_TRUE(doc.selectSingleNode("/log").isNothing());
    EXPECT_EQ(doc.documentElement().name(), "settings");
}

// Looking up the absent stop element succeeds and returns Nothing. Each operation tried on that
// node then throws, further queries included, so a reader can chain lookups and handle a gap in
// one place.
TEST(XmlDocument, UsingNothingThrowsTheOneErrorCallersCatch) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(kSettings));
    const Node task = doc.selectSingleNode("/settings/task_list/task");
    const Node missing = task.selectSingleNode("stop");
    ASSERT_TRUE(missing.isNothing());

    EXPECT_THROW(missing.text(), NothingError);
    EXPECT_THROW(missing.selectSingleNode("sec"), NothingError);
    EXPECT_THROW(missing.selectNodes("sec"), NothingError);
    EXPECT_THROW(missing.setText("x"), NothingError);
    EXPECT_THROW(task.selectSingleNode("stop/sec").text(), NothingError);
    // A document that was never loaded has Nothing as its root element.
    EXPECT_THROW(Document().documentElement().text(), NothingError);

    // What a reader's own handler sees.
    try {
        // If this does not throw, FAIL reports it. Catching runtime_error shows that a handler
        // need not know the wrapper's own error type.
        missing.text();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

TEST(XmlDocument, LoadFailuresAreResultsWithAReason) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
    };
    // Besides a missing file, these are an empty one, plain text, an unfinished tree, a wrong
    // closing tag and a second root element.
    const Case cases[] = {
        {"missing", nullptr},        {"empty", ""},
        {"letters", "abc"},          {"truncated", "<log><entry><time>"},
        {"mismatch", "<a>\n<b></a>"}, {"two roots", "<log/><log/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = c.content ? dir.write("file.xml", c.content) : dir / "nothing-here.xml";
        Document doc;
        // Loads a good tree first, so that the last check in the loop shows the failed load has
        // dropped it.
        ASSERT_TRUE(doc.loadXML("<old/>"));
        EXPECT_FALSE(doc.load(file));
        EXPECT_NE(doc.parseError().code, 0);
        EXPECT_FALSE(doc.parseError().reason.empty());
        EXPECT_TRUE(doc.documentElement().isNothing()) << "a failed load leaves an empty document";
    }

    Document doc;
    EXPECT_FALSE(doc.load(dir / "nothing-here.xml"));
    EXPECT_NE(doc.parseError().reason.find("nothing-here.xml"), std::string::npos);
    EXPECT_FALSE(doc.load(dir.write("bad.xml", "<a>\n<b></a>")));
    EXPECT_NE(doc.parseError().reason.find("Zeile 2"), std::string::npos) << doc.parseError().reason;
    // The same document can load again after failures, and success clears the old code and reason.
    EXPECT_TRUE(doc.load(dir.write("good.xml", "<log/>")));
    EXPECT_EQ(doc.parseError().code, 0);
    EXPECT_EQ(doc.parseError().reason, "");
}

TEST(XmlDocument, BuildsTreesWithCreateAppendAndLastChild) {
    Document doc;
    // appendChild returns the appended node, so calls can be chained and the node kept for adding
    // children.
    const Node root = doc.appendChild(doc.createElement("settings"));
    root.appendChild(doc.createElement("front_settings"));
    // lastChild is front_settings at this point; appending task_list first would put the tooltips
    // there.
    root.lastChild().appendChild(doc.createElement("tooltips")).setText("1");
    root.appendChild(doc.createElement("task_list"));

    EXPECT_EQ(doc.lastChild().name(), "settings");
    EXPECT_EQ(root.lastChild().name(), "task_list");
    EXPECT_TRUE(root.lastChild().lastChild().isNothing());
    EXPECT_EQ(doc.xml(), "<settings><front_settings><tooltips>1</tooltips></front_settings><task_list/></settings>");
    // A document takes a single root element, and settings already holds that place.
    EXPECT_THROW(doc.appendChild(doc.createElement("second")), Error);

    Document other;
    // An element can be appended only within the document that created it.
    EXPECT_THROW(root.appendChild(other.createElement("alien")), Error);
}

TEST(XmlDocument, ElementsCreatedBeforeALoadCanBeAppendedAfterIt) {
    // The log writer builds its entry first, then loads the file and appends the entry.
    Document doc;
    // The entry is not attached to the tree yet, so the load below must replace the tree without
    // destroying it.
    const Node entry = doc.createElement("entry");
    entry.appendChild(doc.createElement("msg")).setText("Ausgeführt");
    ASSERT_TRUE(doc.loadXML("<log><entry><msg>alt</msg></entry></log>"));
    doc.documentElement().appendChild(entry);
    EXPECT_EQ(doc.xml(), "<log><entry><msg>alt</msg></entry><entry><msg>Ausgeführt</msg></entry></log>");

    Document fresh;
    const Node lone = fresh.createElement("entry");
    // A failed load must leave the unattached entry usable too: the code then starts a new log and
    // appends it there.
    EXPECT_FALSE(fresh.loadXML("abc"));
    fresh.appendChild(fresh.createElement("log"));
    fresh.selectSingleNode("/log").appendChild(lone);
    EXPECT_EQ(fresh.xml(), "<log><entry/></log>");
}

// Writes each text, loads the file again and compares, in both layouts. Where written and readBack
// differ, saving has to change the text, because XML cannot carry those characters.
TEST(XmlDocument, TextsSurviveSaveAndLoad) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string written;
        std::string readBack;
    };
    // An XML parser turns a raw carriage return into a line feed, so the "line ends" case holds
    // only if saving escapes it. The control character case passes its length, 7, because the zero
    // byte would otherwise end the string after "c". In the broken UTF-8 case \xC3 lacks its
    // second byte and becomes U+FFFD, while the bracket after it stays.
    const std::vector<Case> cases = {
        {"markup", "a < b && c > \"d\" 'e' ]]>", "a < b && c > \"d\" 'e' ]]>"},
        {"umlauts", "Grüße aus Köln, Maß 5 €", "Grüße aus Köln, Maß 5 €"},
        {"blanks only", "   ", "   "},
        {"blanks around", "  x  ", "  x  "},
        {"line ends", "eins\r\nzwei\rdrei\nvier\t", "eins\r\nzwei\rdrei\nvier\t"},
        {"placeholder", "Task <TASKNAME> fehlgeschlagen", "Task <TASKNAME> fehlgeschlagen"},
        {"control characters dropped", std::string("a\x01" "b\x1f" "c\0d", 7), "abcd"},
        {"broken utf-8 replaced", "x\xC3(y\xFF", "x\xEF\xBF\xBD(y\xEF\xBF\xBD"},
        {"U+FFFE dropped", "a\xEF\xBF\xBE" "b", "ab"},
        {"empty", "", ""},
    };
    // The readable layout may add space between elements but not inside a text, which the blank
    // cases would show.
    for (const auto layout : {Layout::Compact, Layout::Readable}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Document doc;
            const Node root = doc.appendChild(doc.createElement("log"));
            root.appendChild(doc.createElement("msg")).setText(c.written);
            // A second element shows that the text before it did not spill over into what follows.
            root.appendChild(doc.createElement("next")).setText("n");
            const auto file = dir / "log.xml";
            ASSERT_TRUE(doc.save(file, layout));

            Document back;
            ASSERT_TRUE(back.load(file)) << back.parseError().reason << "\n" << ReadFile(file);
            EXPECT_EQ(back.selectSingleNode("/log/msg").text(), c.readBack);
            EXPECT_EQ(back.selectSingleNode("log/next").text(), "n");
        }
    }
}

TEST(XmlDocument, SaveReportsFailureAsText) {
    TempDir dir;
    Document doc;
    doc.appendChild(doc.createElement("log"));
    // Saving does not create the missing folder; it returns a failure whose text names the file.
    const auto result = doc.save(dir / "no-such-dir" / "log.xml");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("log.xml"), std::string::npos);
    EXPECT_FALSE(doc.saveAtomically(dir / "no-such-dir" / "log.xml").ok());
}

// A path that cannot be parsed throws, unlike a valid path without a match, which gives Nothing or
// an empty list.
TEST(XmlDocument, InvalidPathIsAnErrorNotACrash) {
    Document doc;
    ASSERT_TRUE(doc.loadXML("<log/>"));
    EXPECT_THROW(doc.selectNodes("/log["), Error);
    EXPECT_THROW(doc.documentElement().selectSingleNode("((("), Error);
}
