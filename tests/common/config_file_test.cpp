/*
 * Tests that the configuration writer and reader are inverses of each other, and what each does
 * with incomplete, damaged or unwritable data. Most tests start from SmallConfig or FullConfig,
 * render or save it, sometimes change the resulting text, and compare what is read back with the
 * original model. Several searches depend on the exact values in these two models and on the
 * layout the writer produces, so changing either means checking the texts searched for here. Files
 * are kept in a TempDir belonging to the single test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "common/config_reader.h"
#include "common/config_writer.h"
#include "tests/common/config_fixtures.h"
#include "tests/common/run_script_config.h"
#include "tests/common/temp_dir.h"

using namespace plandrel;
using plandrel::testing::ReadFile;
using plandrel::testing::SmallConfig;
using plandrel::testing::TempDir;

namespace {

// Built on first use and shared by the tests. Writing and reading must use the same pass phrase,
// otherwise the passwords do not come back.
const PasswordCipher& Cipher() {
    static const PasswordCipher cipher(PassPhrase::Delivered());
    return cipher;
}

// Uses EXPECT because the ASSERT macros can only be used in functions returning void. After a
// failure the caller goes on with an empty text.
std::string Render(const ConfigModel& model) {
    const auto text = RenderConfig(model, Cipher());
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Extends SmallConfig to three tasks, four servers and three receivers, with values that are
// easily damaged on the way through XML. Later tests address these records by position: the task
// "Neustart" has index 1, which is task[2] in the element paths.
ConfigModel FullConfig() {
    ConfigModel model = SmallConfig();
    model.front.lastWin = "frmLog";
    model.front.autoUpdate = true;
    model.front.stopTime = true;
    model.front.advancedOptions = true;
    model.front.custom = true;
    model.front.days = {false, false, false, false, false, true, true};
    model.front.mailSubject = "  Störung: <b> & \"x\" 'y'  ";
    // XML parsers turn a literal CR LF into a single LF, so the carriage return survives only if
    // the writer escapes it. The "]]>" must not appear unescaped in element text either.
    model.front.mailText = "Zeile 1\nZeile 2\r\n\tTask <TASKNAME> & mehr ]]>";
    model.sender = "Jürgen <juergen@example.org>";
    model.servers.push_back({"mx.example.org", true, "müller", "p<a>&ss\"wörd'"});
    // Authentication with an empty user and password must stay distinct from no authentication at
    // all.
    model.servers.push_back({"", true, "", ""});
    model.receivers.push_back("ä@ö.de");
    ConfigTask remote;
    remote.name = "Neustart <Server> & Co";
    remote.exe = "\\\\server01";
    // A text of blanks only is easily lost as insignificant white space between elements.
    remote.param = "   ";
    remote.type = 4;
    remote.flag = 10;
    remote.start = {59, 59, 23};
    remote.days = {false, true, false, true, false, true, false};
    ConfigTask odd;
    odd.name = "Ümläut";
    odd.type = -7;
    odd.flag = 2147483647;
    // Both ends of the 16-bit range, as the flag above is the top of the 32-bit range.
    odd.interval = {-32768, 32767, 0};
    model.tasks.push_back(remote);
    model.tasks.push_back(odd);
    return model;
}

}  // namespace

// Compares the whole text, so indentation and element order count too. The reference file contains
// an encrypted password, which ties it to the delivered pass phrase as well.
TEST(ConfigWriter, WritesTheExpectedTreeForASmallModel) {
    EXPECT_EQ(Render(SmallConfig()), ReadFile(PLANDREL_COMMON_TEST_DATA "/config_small.xml"));
}

// A model without servers, receivers or tasks must still produce their parent elements, and
// reading it back must report no problem.
TEST(ConfigWriter, EmptyModelKeepsTheEmptyContainers) {
    ConfigModel model;
    model.front.taskType = -1;  // no selection is written as 1
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(Render(model)));
    EXPECT_EQ(doc.selectSingleNode("/settings/front_settings/task_type").text(), "1");
    const xml::Node servers = doc.selectSingleNode("/settings/smtp/servers");
    ASSERT_FALSE(servers.isNothing());
    EXPECT_EQ(servers.lastChild().name(), "sender") << "servers holds only the sender";
    EXPECT_FALSE(doc.selectSingleNode("/settings/smtp/recievers").isNothing());
    EXPECT_TRUE(doc.selectSingleNode("/settings/smtp/recievers").lastChild().isNothing());
    EXPECT_FALSE(doc.selectSingleNode("/settings/task_list").isNothing());
    EXPECT_TRUE(doc.selectNodes("/settings/task_list/task").empty());

    const auto read = ReadConfigDocument(doc, Cipher());
    ASSERT_TRUE(read) << read.error;
    // The writer turned -1 into 1, so the expected model has to follow before the comparison.
    model.front.taskType = 1;
    EXPECT_EQ(read.model, model);
}

// The first server of SmallConfig does not authenticate and the second does, which covers both
// forms. The stored password must consist of upper-case hexadecimal digits and differ from the
// plain text.
TEST(ConfigWriter, LoginOnlyForServersThatAuthentify) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(Render(SmallConfig())));
    const xml::NodeList servers = doc.selectNodes("/settings/smtp/servers/server");
    ASSERT_EQ(servers.length(), 2u);
    EXPECT_TRUE(servers.item(0).selectSingleNode("login").isNothing());
    EXPECT_EQ(servers.item(1).lastChild().name(), "login");
    const std::string stored = servers.item(1).selectSingleNode("login/pwd").text();
    EXPECT_NE(stored, "geheim");
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // A server without authentication keeps no user or password, whatever the model held.
    ConfigModel model = SmallConfig();
    model.servers[0].user = "vergessen";
    model.servers[0].password = "alt";
    // Comparing whole texts works because encrypting the same password again gives the same
    // digits.
    EXPECT_EQ(Render(model), Render(SmallConfig()));
}

// Uses a real file, so saving and loading are covered along with rendering and parsing. Comparing
// complete models also catches a field that the writer or the reader leaves out.
TEST(ConfigFile, FullModelRoundTripsThroughTheFile) {
    TempDir dir;
    const auto file = dir / "config.xml";
    const ConfigModel model = FullConfig();
    ASSERT_TRUE(SaveConfig(file, model, Cipher()));
    const auto read = ReadConfig(file, Cipher());
    ASSERT_TRUE(read) << read.error;
    EXPECT_TRUE(read.loaded);
    EXPECT_EQ(read.model, model);
}

// Switches that are off must leave no trace in the file, so a configuration that does not use them
// looks as if they did not exist.
TEST(ConfigFile, TheOptionalTaskSwitchesAreReadWhenThereAndWrittenOnlyWhenOn) {
    TempDir dir;
    const auto file = dir / "config.xml";
    ConfigModel model = FullConfig();
    ASSERT_FALSE(model.tasks.empty());
    ASSERT_TRUE(SaveConfig(file, model, Cipher()));
    const std::string without = ReadFile(file);
    EXPECT_EQ(without.find("no_overlap"), std::string::npos);
    EXPECT_EQ(without.find("catch_up"), std::string::npos);

    model.tasks.back().noOverlap = true;
    model.tasks.front().catchUp = true;
    ASSERT_TRUE(SaveConfig(file, model, Cipher()));
    const std::string with = ReadFile(file);
    // Each right after the day list of its own task, and only there.
    std::string compact;
    // Line breaks and blanks are removed so that the searches below do not depend on the
    // indentation.
    for (char c : with)
        if (c != '\n' && c != ' ') compact += c;
    // The closing task_list tag in the pattern proves that the switch belongs to the last task.
    EXPECT_NE(compact.find("</day><no_overlap>1</no_overlap></task></task_list>"), std::string::npos) << with;
    // Equal positions mean that the first day list in the file is the one followed by catch_up,
    // which places it in the first task.
    EXPECT_EQ(compact.find("</day><catch_up>1</catch_up></task>"), compact.find("</day>"));
    const auto read = ReadConfig(file, Cipher());
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.model, model);

    // Written as "0" by some other hand they read as off; a bad value is as bad as anywhere.
    TempDir other;
    std::string off = with;
    // 13 is the length of "<no_overlap>1": twelve characters for the tag and one for the digit.
    off.replace(off.find("<no_overlap>1"), 13, "<no_overlap>0");
    other.write("config.xml", off);
    EXPECT_FALSE(ReadConfig(other / "config.xml", Cipher()).model.tasks.back().noOverlap);
    std::string bad = with;
    bad.replace(bad.find("<no_overlap>1"), 13, "<no_overlap>j");
    other.write("config.xml", bad);
    EXPECT_FALSE(ReadConfig(other / "config.xml", Cipher()).complete);
}

// The second save starts from the model that was read, not from the original, so a value that
// changes a little with each pass through the file would show up here.
TEST(ConfigFile, SavingTwiceGivesTheSameBytes) {
    TempDir dir;
    const auto file = dir / "config.xml";
    ASSERT_TRUE(SaveConfig(file, FullConfig(), Cipher()));
    const std::string first = ReadFile(file);
    const auto read = ReadConfig(file, Cipher());
    ASSERT_TRUE(read) << read.error;
    ASSERT_TRUE(SaveConfig(file, read.model, Cipher()));
    EXPECT_EQ(ReadFile(file), first);
}

TEST(ConfigFile, TextsXmlCannotCarryAreDroppedAndTheFileStaysReadable) {
    TempDir dir;
    const auto file = dir / "config.xml";
    ConfigModel model = SmallConfig();
    // The length is explicit because a plain C string would end at the embedded NUL. The 12
    // characters are eleven written ones and the terminating NUL; without the control characters
    // "Task[0m!" remains.
    model.tasks[0].name = std::string("Ta\x01sk\x1b[0m\0!", 12);
    model.front.mailText = "ok\xFF";
    ASSERT_TRUE(SaveConfig(file, model, Cipher()));
    const auto read = ReadConfig(file, Cipher());
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.model.tasks[0].name, "Task[0m!");
    // The byte FF cannot occur in UTF-8. It is not dropped but replaced by U+FFFD, whose encoding
    // is these three bytes.
    EXPECT_EQ(read.model.front.mailText, "ok\xEF\xBF\xBD");
}

TEST(ConfigFile, FailedSaveLeavesTheOldFile) {
    TempDir dir;
    const auto file = dir / "config.xml";
    ASSERT_TRUE(SaveConfig(file, SmallConfig(), Cipher()));
    const std::string old = ReadFile(file);

    // A file size limit below the new file's size makes the write fail like a full disk.
    ConfigModel bigger = FullConfig();
    // 64 KiB of text against a limit of 8 KiB makes sure that the write cannot complete.
    bigger.front.mailText.assign(64 * 1024, 'x');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that SaveConfig can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again.
    limited.rlim_cur = 8 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Result<> result = SaveConfig(file, bigger, Cipher());
    // Restored before the first check, so that neither a failed check nor a later test runs under
    // the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("config.xml"), std::string::npos) << result.error();
    EXPECT_EQ(ReadFile(file), old);
    std::size_t entries = 0;
    // Counts everything in the directory, so a leftover is found whatever its name is.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
}

// A save that puts a new file in place of the old one would otherwise give it default permissions
// and could open a restricted configuration to other users.
TEST(ConfigFile, SaveKeepsTheModeOfTheOldFile) {
    TempDir dir;
    const auto file = dir / "config.xml";
    ASSERT_TRUE(SaveConfig(file, SmallConfig(), Cipher()));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(SaveConfig(file, FullConfig(), Cipher()));
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Each case damages one record of an otherwise good file. Exactly one problem must be reported,
// the other records must equal the originals, and rendering the result must give back the damaged
// document.
TEST(ConfigReader, ABadTaskOrServerIsKeptVerbatimAndReadingGoesOn) {
    const ConfigModel full = FullConfig();
    const std::string good = Render(full);
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::string errorPart;
        int unreadTask;    // index, or -1
        int unreadServer;  // index, or -1
    };
    // The replacement hits the first match, so each text must first occur in the record meant:
    // hour 23 is the start of the second task, and the first server is the one with authentify 0.
    // The paths count from 1 and the two index columns from 0, so task[1] goes with index 0. 40000
    // is a proper number but lies above 32767.
    const std::vector<Case> cases = {
        {"missing stop group", "<stop>\n        <sec>0</sec>\n        <min>0</min>\n        <hour>17</hour>\n      </stop>", "",
         "/settings/task_list/task[1]/stop", 0, -1},
        {"flag not a number", "<flag>10</flag>", "<flag>zehn</flag>", "zehn", 1, -1},
        {"time out of 16-bit range", "<hour>23</hour>", "<hour>40000</hour>", "40000", 1, -1},
        {"short day list", "<day>0,1,0,1,0,1,0</day>", "<day>0,1,0</day>", "/settings/task_list/task[2]/day", 1, -1},
        {"switch not a switch", "<authentify>0</authentify>", "<authentify>ja</authentify>",
         "/settings/smtp/servers/server[1]/authentify", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = good;
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        xml::Document doc;
        ASSERT_TRUE(doc.loadXML(text));
        const auto read = ReadConfigDocument(doc, Cipher());
        EXPECT_FALSE(read);
        EXPECT_TRUE(read.loaded);
        ASSERT_EQ(read.problems.size(), 1u) << read.error;
        EXPECT_NE(read.error.find(c.errorPart), std::string::npos) << read.error;
        EXPECT_EQ(read.model.front, full.front);
        EXPECT_EQ(read.model.receivers, full.receivers);
        ASSERT_EQ(read.model.tasks.size(), full.tasks.size());
        ASSERT_EQ(read.model.servers.size(), full.servers.size());
        for (std::size_t i = 0; i < full.tasks.size(); ++i) {
            if (static_cast<int>(i) != c.unreadTask) {
                EXPECT_EQ(read.model.tasks[i], full.tasks[i]) << i;
                continue;
            }
            ASSERT_TRUE(read.model.tasks[i].unread.has_value());
            EXPECT_EQ(read.model.tasks[i].name, full.tasks[i].name) << "the name still shows which task it is";
            // The reason kept with the record must be the same text as the reported problem.
            EXPECT_EQ(read.model.tasks[i].unread->reason, read.problems[0]);
        }
        for (std::size_t i = 0; i < full.servers.size(); ++i) {
            EXPECT_EQ(read.model.servers[i].unread.has_value(), static_cast<int>(i) == c.unreadServer) << i;
        }
        // Written back, the file is the one that was read: the bad record unchanged in its place.
        EXPECT_EQ(Render(read.model), doc.xml(xml::Layout::Readable));
    }
}

TEST(ConfigReader, MissingSettingsElementsGetTheirDefaultsAndAreAllListed) {
    // The configuration scripts/run writes: front_settings with only the two mail texts.
    const std::string text = plandrel::testing::RunScriptConfig(PLANDREL_SOURCE_DIR "/scripts/run", "/tmp/demo");
    ASSERT_NE(text.find("<task>"), std::string::npos) << "scripts/run writes no config.xml any more";
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(text));
    const auto read = ReadConfigDocument(doc, Cipher());
    EXPECT_TRUE(read.loaded);
    // last_win, tooltips, autoupd, task_type, the eight editor switches and seven days.
    ASSERT_EQ(read.problems.size(), 19u) << read.error;
    EXPECT_EQ(read.problems.front(), "Das Element \"/settings/front_settings/last_win\" fehlt.");
    EXPECT_EQ(read.problems.back(), "Das Element \"/settings/front_settings/sunday\" fehlt.");
    // Nineteen lines need eighteen separators; there is no line break after the last one.
    EXPECT_EQ(std::count(read.error.begin(), read.error.end(), '\n'), 18) << "one problem a line";
    // Starts from the defaults of the type, so a missing element must leave its field exactly as a
    // new model has it.
    ConfigFrontSettings expected;
    expected.mailSubject = "plandrel";
    expected.mailText = "Task <TASKNAME> failed";
    EXPECT_EQ(read.model.front, expected);
    ASSERT_EQ(read.model.tasks.size(), 1u);
    EXPECT_FALSE(read.model.tasks[0].unread.has_value());
    EXPECT_EQ(read.model.tasks[0].name, "Demo");
    // The order is seconds, minutes, hours, so this is an interval of five seconds.
    EXPECT_EQ(read.model.tasks[0].interval, (TimeGroup{5, 0, 0}));
}

// Covers the policy that gives up at the first fault, in contrast to the reading above that keeps
// bad records and goes on.
TEST(ConfigReader, StrictPolicyStopsAtTheFirstBadTaskAndKeepsItAsFarAsItWasRead) {
    xml::Document doc;
    std::string text = Render(FullConfig());
    const auto at = text.find("<flag>10</flag>");
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of "<flag>10</flag>".
    text.replace(at, 15, "<flag>zehn</flag>");
    ASSERT_TRUE(doc.loadXML(text));
    const TaskElementsRead strict = ReadTaskElements(doc, ReadPolicy::Strict);
    ASSERT_EQ(strict.problems.size(), 1u);
    EXPECT_EQ(strict.problems[0].fault, ReadFault::Invalid);
    EXPECT_EQ(strict.problems[0].element, "flag");
    EXPECT_EQ(strict.problems[0].value, "zehn");
    // Records are counted from 1, so record 2 is the task at index 1.
    EXPECT_EQ(strict.problems[0].record, 2u);
    // The third task of FullConfig is missing because reading ended at the second.
    ASSERT_EQ(strict.tasks.size(), 2u);
    EXPECT_EQ(strict.tasks[1].type, 4) << "read up to the bad element";
    // This policy keeps no verbatim copy of the element.
    EXPECT_FALSE(strict.tasks[1].unread.has_value());
}

// A missing file and a file that ends inside an open element must both count as not loaded and
// give an error text. For the missing file the model must also equal a new one.
TEST(ConfigReader, UnreadableFileGivesTheParserReasonAndDefaults) {
    TempDir dir;
    const auto missing = ReadConfig(dir / "config.xml", Cipher());
    EXPECT_FALSE(missing.loaded);
    EXPECT_NE(missing.error.find("config.xml"), std::string::npos);
    EXPECT_EQ(missing.model, ConfigModel{});

    const auto broken = ReadConfig(dir.write("config.xml", "<settings><front_settings>"), Cipher());
    EXPECT_FALSE(broken.loaded);
    EXPECT_FALSE(broken.error.empty());
}

TEST(ConfigReader, UnreadablePasswordsDoNotStopTheReading) {
    // A changed pass phrase must not cost the tasks: the password is empty and reported.
    TempDir dir;
    const auto file = dir / "config.xml";
    const ConfigModel model = FullConfig();
    ASSERT_TRUE(SaveConfig(file, model, Cipher()));
    const PasswordCipher other(PassPhrase("ein anderer Satz"));
    const auto read = ReadConfig(file, other);
    // The read still counts as a success; password trouble is reported only through passwordError.
    ASSERT_TRUE(read) << read.error;
    EXPECT_NE(read.passwordError.find("/settings/smtp/servers/server[2]/login/pwd"), std::string::npos)
        << read.passwordError;
    // The message names the element but must not contain the password itself.
    EXPECT_EQ(read.passwordError.find("geheim"), std::string::npos);
    ASSERT_EQ(read.model.servers.size(), model.servers.size());
    for (const ConfigMailServer& server : read.model.servers) EXPECT_EQ(server.password, "");
    EXPECT_EQ(read.model.servers[1].user, "admin");
    EXPECT_EQ(read.model.tasks, model.tasks);

    std::string tampered = ReadFile(file);
    // Skips the five characters of the tag to reach the first digit of the first stored password,
    // which belongs to the server at index 1. The digit is swapped for another valid one, so the
    // text still looks like a stored password and only decrypting it can reveal the change.
    const auto at = tampered.find("<pwd>") + 5;
    tampered[at] = tampered[at] == '0' ? '1' : '0';
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(tampered));
    const auto again = ReadConfigDocument(doc, Cipher());
    ASSERT_TRUE(again) << again.error;
    EXPECT_FALSE(again.passwordError.empty());
    EXPECT_EQ(again.model.servers[1].password, "");
    // One damaged password must not affect the next server's.
    EXPECT_EQ(again.model.servers[2].password, model.servers[2].password);
}
