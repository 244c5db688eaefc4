// config.xml streamed at start (ConfigDocument::Load) must read exactly as the whole tree
// does (ConfigDocument::Parse, which --check uses): the same records, the same first
// problem, the same mail settings, the same refusal of a file that is no XML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/mail/mail_settings.h"
#include "service/schedule/config_document.h"
#include "service/schedule/mail_settings_reader.h"
#include "service/schedule/task_list_reader.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using testing::TempDir;

// A complete task whose <name> element holds `nameMarkup`, and `extra` before its end.
std::string TaskElement(const std::string& nameMarkup, const std::string& extra = {}) {
    // Cases below cut into this text by searching and counting characters: "<flag>3" is 7 long,
    // the day list 13, the whole stop group 54. Whoever changes a value here must change those
    // counts too, or a case breaks its file in another way than its label says.
    return "<task><name>" + nameMarkup +
           "</name><exe>/bin/true</exe><param>-v</param><visible>1</visible><type>0</type><flag>3</flag>"
           "<interval><sec>5</sec><min>0</min><hour>0</hour></interval>"
           "<start><sec>0</sec><min>30</min><hour>6</hour></start>"
           "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,0,0</day>" +
           extra + "</task>";
}

// The mail parts are kept apart from each other so that a case can place them before, after or on
// both sides of the task list.
const std::string kFrontXml = "<front_settings><mail_subject>Betreff</mail_subject><mail_text>Text</mail_text></front_settings>";
const std::string kSmtpXml = "<smtp><servers><sender>a@b</sender><server><servername>mail:25</servername>"
                          "<authentify>0</authentify></server></servers><recievers><reciever>r@b</reciever>"
                          "</recievers></smtp>";

// The mail settings stand before the tasks here; cases that need another order or another root
// element write the outer elements themselves.
std::string SettingsWith(const std::string& tasks) { return "<settings>" + kFrontXml + kSmtpXml + "<task_list>" + tasks + "</task_list></settings>"; }

// What one way of reading made of a file. Members that a refused file never reaches keep their
// defaults, so two refusals still compare equal there.
struct StreamReading {
    bool loaded = false;
    std::string parseReason;
    TaskListRead read;
    TaskTable table;
    MailSettingsRead mailRead;
    MailSettings mail;
};

// Runs the same two readers over a document, however it was made, so a difference between two
// results comes from the document and not from the reading. The mail settings are read only after
// a loaded task list; for a refused list both mail members stay as they were created.
StreamReading ReadBoth(const ConfigDocument& config, const std::filesystem::path& dir) {
    StreamReading r;
    r.loaded = config.loaded;
    r.parseReason = config.document.parseError().reason;
    r.read = ReadTaskList(config, r.table);
    if (r.read.status == TaskListStatus::Loaded) r.mailRead = ReadMailSettings(config, dir, r.mail);
    return r;
}

// The tables are compared whatever the status is, so both ways must also leave the same records
// behind when they stop at a bad task. The record in the problem has to agree as well, not just
// the wording. Every check is an EXPECT, so one run shows all the differences of a case at once.
void ExpectSameReading(const StreamReading& streamed, const StreamReading& tree) {
    EXPECT_EQ(streamed.loaded, tree.loaded);
    EXPECT_EQ(streamed.parseReason, tree.parseReason);
    EXPECT_EQ(streamed.read.status, tree.read.status);
    EXPECT_EQ(streamed.read.error.description, tree.read.error.description);
    EXPECT_EQ(streamed.read.error.number, tree.read.error.number);
    EXPECT_EQ(streamed.read.problem.element, tree.read.problem.element);
    EXPECT_EQ(streamed.read.problem.value, tree.read.problem.value);
    EXPECT_EQ(streamed.read.problem.record, tree.read.problem.record);
    EXPECT_EQ(streamed.table, tree.table);
    EXPECT_EQ(streamed.mailRead.status, tree.mailRead.status);
    EXPECT_EQ(streamed.mailRead.error.description, tree.mailRead.error.description);
    EXPECT_EQ(streamed.mail.sMailSender, tree.mail.sMailSender);
    EXPECT_EQ(streamed.mail.sMailSubject, tree.mail.sMailSubject);
    EXPECT_EQ(streamed.mail.sMailText, tree.mail.sMailText);
    EXPECT_EQ(streamed.mail.SmtpServers, tree.mail.SmtpServers);
    EXPECT_EQ(streamed.mail.MailReceivers, tree.mail.MailReceivers);
    EXPECT_EQ(streamed.mail.bNoMail, tree.mail.bNoMail);
}

struct StreamCase {
    const char* what;
    std::string file;
    // The first task's name as both must read it; empty: not checked.
    std::string name = {};
};

TEST(StreamedConfigTest, ReadsEveryFileAsTheWholeTreeDoes) {
    const std::string latin1Name = "M\xFC"  "ll";  // "Müll" in ISO-8859-1
    // Blank text is where two parsers part most easily. A piece of plain white space counts when
    // it is the only text, so "<!-- c --> " reads as " ", but is dropped beside other text: "a<!--
    // c --> " reads as "a". Written as CDATA or as a reference it is kept, so "a<!-- c -->&#32;"
    // reads as "a ". Line ends follow the same line: a literal "\r\n" or "\r" becomes "\n", while
    // "&#13;" stays "\r". Cases without a name, among them the refused files, are judged only by
    // comparing the two readings.
    const std::vector<StreamCase> cases = {
        {"plain", SettingsWith(TaskElement("Backup") + TaskElement("Zweiter")), "Backup"},
        {"whitespace as the whole text", SettingsWith(TaskElement("  \n ")), "  \n "},
        {"whitespace before a comment", SettingsWith(TaskElement(" <!-- c --> x")), " x"},
        {"whitespace after a comment only", SettingsWith(TaskElement("<!-- c --> ")), " "},
        {"whitespace after text and a comment", SettingsWith(TaskElement("a<!-- c --> ")), "a"},
        {"text around a comment", SettingsWith(TaskElement("a<!--x-->b")), "ab"},
        {"processing instruction in the text", SettingsWith(TaskElement("a<?pi x?>b")), "ab"},
        {"CDATA", SettingsWith(TaskElement("<![CDATA[ <x> & ]]>")), " <x> & "},
        {"whitespace CDATA beside whitespace", SettingsWith(TaskElement(" <![CDATA[ ]]> ")), " "},
        {"text of nested elements", SettingsWith(TaskElement("a<b>c</b> d<e> </e>")), "ac d "},
        {"whitespace after a nested element", SettingsWith(TaskElement("<b/> ")), ""},
        {"a blank written as a reference beside text", SettingsWith(TaskElement("a<!-- c -->&#32;")), "a "},
        {"references", SettingsWith(TaskElement("&lt;&amp;&gt;&quot;&apos;&#233;&#x263A;&#13;")), "<&>\"'\xC3\xA9\xE2\x98\xBA\r"},
        {"line ends", SettingsWith(TaskElement("a\r\nb\rc")), "a\nb\nc"},
        {"the first of two elements wins", SettingsWith(TaskElement("erster", "<name>zweiter</name>")), "erster"},
        {"a group's first part wins across groups",
         SettingsWith("<task><name>g</name><exe/><param/><visible>0</visible><type>0</type><flag>1</flag>"
                  "<interval><min>1</min><hour>2</hour></interval><interval><sec>3</sec><min>9</min></interval>"
                  "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start>"
                  "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day></day></task>"),
         "g"},
        {"optional switches", SettingsWith(TaskElement("o", "<no_overlap>1</no_overlap><catch_up>1</catch_up>")), "o"},
        {"tasks elsewhere are no tasks",
         "<settings>" + kFrontXml + kSmtpXml + "<other><task_list>" + TaskElement("weg") + "</task_list></other><task_list><group>" +
             TaskElement("weg") + "</group>" + TaskElement("da") + "</task_list><task_list>" + TaskElement("auch") + "</task_list></settings>",
         "da"},
        {"another root element", "<einstellungen><task_list>" + TaskElement("x") + "</task_list></einstellungen>"},
        {"an empty task", SettingsWith("<task/>" + TaskElement("x"))},
        {"a bad value, and a later task not read", SettingsWith(TaskElement("a") + TaskElement("b", "").replace(TaskElement("b").find("<flag>3"), 7, "<flag>x") + TaskElement("c"))},
        {"too many days", SettingsWith(TaskElement("a").replace(TaskElement("a").find("1,1,1,1,1,0,0"), 13, "1,1,1,1,1,1,1,1"))},
        {"a missing group", SettingsWith(TaskElement("a").replace(TaskElement("a").find("<stop>"), 54, ""))},
        {"a bad task, then no XML any more", SettingsWith(TaskElement("a").replace(TaskElement("a").find("<flag>3"), 7, "<flag>x")) + "<"},
        {"not well-formed inside a task", SettingsWith(TaskElement("a<b>"))},
        {"no XML at all", "kein XML"},
        {"empty file", ""},
        {"two root elements", SettingsWith(TaskElement("a")) + "<settings/>"},
        {"an undeclared entity (the tree keeps it as it stands)", SettingsWith(TaskElement("a&nbsp;b")), "a&nbsp;b"},
        {"a document type with an entity (the tree expands none)",
         "<!DOCTYPE settings [<!ENTITY e \"ersetzt\">]>" + SettingsWith(TaskElement("&e;")), "&e;"},
        {"a byte order mark", "\xEF\xBB\xBF" + SettingsWith(TaskElement("bom")), "bom"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + SettingsWith(TaskElement(latin1Name)), "M\xC3\xBCll"},
        {"mail settings after the task list",
         "<settings><task_list>" + TaskElement("a") + "</task_list>" + kSmtpXml + kFrontXml + "</settings>", "a"},
        {"no server and a bad server",
         "<settings>" + kFrontXml + "<smtp><servers><sender>s</sender><server><servername>m</servername>"
             "<authentify>ja</authentify></server></servers><recievers/></smtp><task_list>" + TaskElement("a") +
             "</task_list></settings>",
         "a"},
    };
    TempDir dir;
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.write("config.xml", c.file);
        // Load gets only the path and has to read the bytes itself; Parse below gets the same
        // bytes as a string, so both work from identical input.
        const StreamReading streamed = ReadBoth(ConfigDocument::Load(file), dir.path());
        const StreamReading tree = ReadBoth(ConfigDocument::Parse(file, c.file), dir.path());
        ExpectSameReading(streamed, tree);
        // Two readings can agree and both be wrong, so the name is also held against a written
        // value. Checking the tree is enough, as the tables were compared just before. The ASSERT
        // guards front() on an empty table, and it ends the whole test, so the cases after a
        // failing one do not run.
        if (!c.name.empty()) {
            ASSERT_FALSE(tree.table.empty());
            EXPECT_EQ(tree.table.front().name, c.name);
        }
    }
}

// Tasks and settings across the stream's reads of the file, names of every length.
TEST(StreamedConfigTest, ReadsALongFileAsTheWholeTreeDoes) {
    std::string tasks;
    // Each task is over 300 characters long, which makes a file of about a megabyte. The padding
    // grows from 0 to 96 and starts again at task 97, so the elements shift against any fixed
    // block size and a read can end inside a tag, a name or a value.
    for (int i = 0; i < 3000; ++i) tasks += "\n  " + TaskElement("Task " + std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i));
    // The tasks stand between the two mail parts, so a streamed reading must pick up settings on
    // both sides of the list.
    const std::string file = "<settings>" + kFrontXml + "<task_list>" + tasks + "\n</task_list>\n" + kSmtpXml + "</settings>";
    TempDir dir;
    const auto path = dir.write("config.xml", file);
    // Without this check the test could pass by comparing a tree with a tree, should Load not
    // stream the file.
    EXPECT_TRUE(ConfigDocument::Load(path).streamedTasks) << "read as a whole tree";
    const StreamReading streamed = ReadBoth(ConfigDocument::Load(path), dir.path());
    const StreamReading tree = ReadBoth(ConfigDocument::Parse(path, file), dir.path());
    // Two empty tables would be equal too, so the count is settled before the comparison.
    ASSERT_EQ(tree.table.size(), 3000u);
    ExpectSameReading(streamed, tree);
    // The receiver comes after the last of the 3000 tasks; finding it shows that the reading went
    // on to the end of the file.
    EXPECT_EQ(streamed.mail.MailReceivers, std::vector<std::string>{"r@b"});
}

// The file is never written. The expected reason is taken from a plain tree load of the same path
// instead of a fixed text, so the test holds whatever the wording is.
TEST(StreamedConfigTest, AMissingFileIsRefusedWithTheTreesReason) {
    TempDir dir;
    const ConfigDocument config = ConfigDocument::Load(dir / "config.xml");
    xml::Document tree;
    ASSERT_FALSE(tree.load(dir / "config.xml"));
    EXPECT_FALSE(config.loaded);
    EXPECT_EQ(config.document.parseError().reason, tree.parseError().reason);
}

}  // namespace
}  // namespace plandrel
