/*
 * Checks how a task list is read from an XML configuration file into a TaskTable, and how single
 * tasks are then looked up by name. The loader tests build task entries, write them as config.xml
 * into a temporary directory, read that file back and compare the status, the records and the
 * German message made from the result. Failures fall into three groups with different texts: a
 * file that gives no document, a list without tasks, and a task whose values can't be used. The
 * lookup tests need no file and fill the table by hand.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "service/schedule/task_list_reader.h"
#include "service/dispatch/task_lookup.h"
#include "tests/common/temp_dir.h"
#include "tests/service/config_fixture.h"

namespace plandrel {
namespace {

using testing::ConfigXml;
using testing::TaskXml;
using testing::TempDir;

class LoaderTest : public ::testing::Test {
protected:
    // Goes through loadText, so tests with built tasks and tests with raw text share the same file
    // and table.
    TaskListRead load(const std::vector<TaskXml>& tasks) { return loadText(ConfigXml(tasks)); }
    TaskListRead loadText(const std::string& text) {
        dir_.write("config.xml", text);
        // One test may load several times, so records of an earlier load must not count towards
        // the next one's size checks.
        table_.clear();
        return ReadTaskList(dir_ / "config.xml", table_);
    }
    // Takes the path from the fixture, so a test that calls ReadTaskList itself must use the same
    // config.xml for the text to match.
    std::string message(const TaskListRead& read) {
        return TaskListFailureMessage(read, dir_ / "config.xml", "zorbex", "zorbex");
    }

    TempDir dir_;
    TaskTable table_;
};

// The interval, start and stop parts differ within each group, so a swapped hour, minute or second
// shows up. The name holds characters that XML has to escape and must come back unescaped.
TEST_F(LoaderTest, ReadsEveryFieldInFileOrder) {
    const auto read = load({TaskXml{}
                                .set("name", "Nightly <copy> & more")
                                .set("exe", "/opt/copy")
                                .set("param", "-v 'a b'")
                                .set("visible", "1")
                                .set("type", "9")
                                .set("flag", "15")
                                .set("interval/sec", "5")
                                .set("interval/min", "4")
                                .set("interval/hour", "3")
                                .set("start/sec", "1")
                                .set("start/min", "2")
                                .set("start/hour", "22")
                                .set("stop/sec", "0")
                                .set("stop/min", "30")
                                .set("stop/hour", "2")
                                .set("day", "1,1,1,1,1,0,0"),
                            TaskXml{}.set("name", "second").set("day", "1,0")});
    ASSERT_EQ(read.status, TaskListStatus::Loaded);
    // Stops the test here if a record is missing, since the lines below index both.
    ASSERT_EQ(table_.size(), 2u);
    const auto& t = table_[0];
    EXPECT_EQ(t.name, "Nightly <copy> & more");
    EXPECT_EQ(t.exe, "/opt/copy");
    EXPECT_EQ(t.param, "-v 'a b'");
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(t.type, 9);
    EXPECT_EQ(t.flag, 15);
    EXPECT_EQ((std::array<int, 3>{t.interval.hour, t.interval.min, t.interval.sec}), (std::array<int, 3>{3, 4, 5}));
    EXPECT_EQ((std::array<int, 3>{t.start.hour, t.start.min, t.start.sec}), (std::array<int, 3>{22, 2, 1}));
    EXPECT_EQ((std::array<int, 3>{t.stop.hour, t.stop.min, t.stop.sec}), (std::array<int, 3>{2, 30, 0}));
    EXPECT_EQ(t.days, (std::array<bool, 7>{true, true, true, true, true, false, false}));
    EXPECT_FALSE(table_[1].visible);
    EXPECT_EQ(table_[1].days, (std::array<bool, 7>{true, false, false, false, false, false, false}));
}

// An empty list is valid and leaves the days off, while an empty part between commas, as in
// "1,,1", is a type error in the table of bad tasks below.
TEST_F(LoaderTest, DayListsShorterThanSevenLeaveTheRestOff) {
    for (const char* days : {"", "0", "1,0"}) {
        ASSERT_EQ(load({TaskXml{}.set("day", days)}).status, TaskListStatus::Loaded) << days;
        EXPECT_EQ(table_[0].days[1], false) << days;
        EXPECT_EQ(table_[0].days[0], std::string(days) == "1,0") << days;
    }
}

// A file the system does not give carries the system's reason after the closing quote (the
// administrator learns "Permission denied", not only that it failed); a file that is not XML
// has its own findings elsewhere.
TEST_F(LoaderTest, UnreadableFileGivesMessage132WithTheClosingQuoteAndTheSystemsReason) {
    const std::string message132 = "Die folgende Datei konnte nicht geladen werden: " + (dir_ / "config.xml").string() + "\"";
    // Does nothing if the file isn't there, so the read below meets a missing path either way.
    std::filesystem::remove(dir_ / "config.xml");
    TaskTable table;
    auto read = ReadTaskList(dir_ / "config.xml", table);
    EXPECT_EQ(read.status, TaskListStatus::FileUnreadable);
    EXPECT_EQ(message(read), message132 + ": " + std::strerror(ENOENT));

    // A directory under the file's name exists but can't be read as a file, which gives a second
    // system reason with the same opening text.
    std::filesystem::create_directory(dir_ / "config.xml");
    read = ReadTaskList(dir_ / "config.xml", table);
    EXPECT_EQ(message(read), message132 + ": " + std::strerror(EISDIR));
    // The path has to be free again, because loadText writes a regular file there.
    std::filesystem::remove(dir_ / "config.xml");

    // The elements are never closed: same status as a missing file, but the message ends at the
    // quote because no system call failed.
    read = loadText("<settings><task_list>");
    EXPECT_EQ(read.status, TaskListStatus::FileUnreadable);
    EXPECT_EQ(message(read), message132);
}

TEST_F(LoaderTest, NoTaskGivesMessage138) {
    const auto read = load({});
    EXPECT_EQ(read.status, TaskListStatus::NoTasks);
    EXPECT_EQ(message(read), "Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist.");
}

TEST_F(LoaderTest, UnreadableTasksTakeTheErrorPathWithTheirNumber) {
    // The description must contain the text in mentions: the offending value, or the element's
    // name where there is no value to show, as with the empty flag.
    struct Case {
        const char* what;
        TaskXml task;
        int number;
        const char* mentions;
    };
    // The range cases sit one step outside the limits: 32768 and -32769 for the 16-bit time
    // fields, 2147483648 for the 32-bit type.
    const Case cases[] = {
        {"stop group missing", TaskXml{}.remove("stop/sec").remove("stop/min").remove("stop/hour"), ErrMissingElement,
         "stop/sec"},
        {"name missing", TaskXml{}.remove("name"), ErrMissingElement, "\"name\""},
        {"day missing", TaskXml{}.remove("day"), ErrMissingElement, "\"day\""},
        {"not a number", TaskXml{}.set("interval/min", "ten"), ErrTypeMismatch, "ten"},
        {"decimal fraction", TaskXml{}.set("type", "1.5"), ErrTypeMismatch, "1.5"},
        {"empty number", TaskXml{}.set("flag", ""), ErrTypeMismatch, "flag"},
        {"above 16 bits", TaskXml{}.set("start/hour", "32768"), ErrOverflow, "32768"},
        {"below 16 bits", TaskXml{}.set("stop/sec", "-32769"), ErrOverflow, "-32769"},
        {"above 32 bits", TaskXml{}.set("type", "2147483648"), ErrOverflow, "2147483648"},
        {"switch not a switch", TaskXml{}.set("visible", "yes"), ErrTypeMismatch, "yes"},
        {"eighth day", TaskXml{}.set("day", "1,1,1,1,1,1,1,1"), ErrTooManyParts, "day"},
        {"empty day part", TaskXml{}.set("day", "1,,1"), ErrTypeMismatch, "day"},
    };
    for (const auto& c : cases) {
        // A good task comes first, so the failing one must be reported as "Task 2", counted from
        // one.
        const auto read = load({TaskXml{}.set("name", "good"), c.task});
        ASSERT_EQ(read.status, TaskListStatus::BadTask) << c.what;
        EXPECT_EQ(read.error.number, c.number) << c.what;
        EXPECT_NE(read.error.description.find(c.mentions), std::string::npos) << c.what << ": " << read.error.description;
        EXPECT_NE(read.error.description.find("Task 2"), std::string::npos) << c.what;
        // The size is 2, not 1: the record of the failing task is already in the table when
        // reading stops.
        EXPECT_EQ(table_.size(), 2u) << c.what << ": the records read so far stay";
        EXPECT_EQ(table_[0].name, "good") << c.what;
    }
}

// The description is taken from the result itself, so this pins the labels, the blank lines and
// the CR LF breaks, not the wording of the error.
TEST_F(LoaderTest, ErrorReportHasItsSevenLabelledLines) {
    const auto read = load({TaskXml{}.remove("stop/sec")});
    EXPECT_EQ(message(read),
              "Der folgende Fehler ist aufgetreten:\r\n"
              "\r\n"
              "Anwendungsname: zorbex\r\n"
              "Anwendungs-Exe: zorbex\r\n"
              "\r\n"
              "Fehlernummer: 91\r\n"
              "Fehlerquelle: TaskScheduler.LoadTaskList\r\n"
              "Fehlernummer (DLL): 0\r\n"
              "Fehlerbeschreibung: " + read.error.description);
}

// Blanks around a number are ignored, and -1, the mark for an unset time part, is read as an
// ordinary value.
TEST_F(LoaderTest, AcceptsWhatTheWriterWritesAndBlanksAroundIt) {
    ASSERT_EQ(load({TaskXml{}.set("type", " 6 ").set("interval/min", "-1").set("visible", "1").set("flag", "-3")})
                  .status,
              TaskListStatus::Loaded);
    EXPECT_EQ(table_[0].type, 6);
    EXPECT_EQ(table_[0].interval.min, -1);
    EXPECT_EQ(table_[0].flag, -3);
}

// The two "Copy" records differ in each field asked for, so an answer from the first one would
// show. An unknown name gives an empty text or 0 instead of an error.
TEST(TaskLookup, LastMatchWinsAndNamesCompareExactly) {
    TaskTable table(3);
    table[0] = {.name = "Copy", .exe = "/first", .visible = true, .param = "p1", .type = 4};
    table[1] = {.name = "Other", .exe = "/other"};
    table[2] = {.name = "Copy", .exe = "/second", .visible = false, .param = "p2", .type = 6};
    EXPECT_EQ(Get_TaskPath(table, "Copy"), "/second");
    EXPECT_EQ(Get_TaskParam(table, "Copy"), "p2");
    EXPECT_EQ(Get_TaskType(table, "Copy"), 6);
    EXPECT_FALSE(Get_TaskVisible(table, "Copy"));
    EXPECT_EQ(Get_TaskPath(table, "copy"), "");
    EXPECT_EQ(Get_TaskParam(table, "nobody"), "");
    EXPECT_EQ(Get_TaskType(table, "nobody"), 0);
    EXPECT_FALSE(Get_TaskVisible(table, "Copy "));
}

// Cutting 65536 down to its low 16 bits would give 0, the same answer as for an unknown name; the
// lookup clamps to 32767 and -32768 instead.
TEST(TaskLookup, TypesBeyond16BitsStayUnknownTypesOfTheirSign) {
    TaskTable table{{.name = "big", .type = 65536}, {.name = "small", .type = -65536}};
    EXPECT_EQ(Get_TaskType(table, "big"), INT16_MAX);
    EXPECT_EQ(Get_TaskType(table, "small"), INT16_MIN);
}

}  // namespace
}  // namespace plandrel
