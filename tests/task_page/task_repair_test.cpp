// A task config.xml holds but quenrow cannot read is repaired in the editor: what can be read
// is filled in, the rest is left empty and marked with the reason, and once stored and saved
// the task reads back like any other.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

#include "config_app/settings/save_load.h"
#include "config_app/task_page/task_page.h"
#include "config_app/task_page/unread_field_marks.h"
#include "config_app/widgets/image_button.h"
#include "readme_example.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

// Takes a task that the config holds in partly readable form through the whole repair: load, edit,
// correct, store, save and load again. exampleWithProgram and editBrokenTask prepare each run from
// a good config in which one piece is swapped for a bad one, and open the task in the editor. From
// there the tests follow the marks, each of which carries a reason for its widget and goes away
// when the field is changed or the task is stored.
class TaskRepairTest : public WindowTest {
protected:
    // The README's example with its program in the test's folder, so that it can be stored.
    std::string exampleWithProgram() {
        const std::string program = (dir() / "backup.sh").string();
        std::ofstream(program) << "#!/bin/sh\n";
        return Replaced(ReadmeExampleConfig(), "/usr/local/bin/backup.sh", program);
    }
    // Opens `config` and starts editing its first task, which must be unreadable.
    TaskPage& editBrokenTask(const std::string& config) {
        writeConfig(config);
        open();
        // Expects exactly one box in total, so a caller that runs this repeatedly has to empty
        // dialogs.asked first.
        EXPECT_EQ(dialogs.asked.size(), 1u) << "the load reports the task";
        TaskPage& page = window->taskPage();
        EXPECT_TRUE(!tasks().empty() && tasks()[0].unread.has_value());
        dialogs.asked.clear();
        SelectTaskRow(page, 0);
        page.btnAddTask->click();  // "Task editieren"
        return page;
    }
    static bool marked(const QWidget* field) { return !UnreadFieldMarks::reasonOf(field).isEmpty(); }
};

TEST_F(TaskRepairTest, AnUnreadTaskIsEditedStoredSavedAndReadsBack) {
    // The flag says which of the four groups are in use, so a word in place of the number leaves
    // all four switches unknown at once, while the other values stay readable.
    TaskPage& page = editBrokenTask(Replaced(exampleWithProgram(), "<flag>1</flag>", "<flag>eins</flag>"));
    // The streamed message is evaluated only if the check fails, so front() is reached only when a
    // box exists.
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    EXPECT_TRUE(tasks().empty()) << "taken into the editor like a readable task";
    EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Backup"));
    EXPECT_EQ(page.txtPath->text(), QString::fromStdString((dir() / "backup.sh").string()));
    EXPECT_EQ(page.cmbTaskType->currentIndex(), 0);
    // The interval is readable; only which groups are on is not.
    EXPECT_EQ(page.txtIntMinute->text(), QStringLiteral("05"));
    EXPECT_TRUE(page.txtStartHour->text().isEmpty());
    for (QCheckBox* flagSwitch : {page.optIntervall, page.optStartTime, page.optStopTime, page.optAdvancedSettings}) {
        SCOPED_TRACE(flagSwitch->objectName().toStdString());
        EXPECT_FALSE(flagSwitch->isChecked());
        EXPECT_TRUE(UnreadFieldMarks::reasonOf(flagSwitch).contains(QStringLiteral("eins")));
        EXPECT_EQ(flagSwitch->toolTip(), UnreadFieldMarks::reasonOf(flagSwitch));
    }
    for (const QWidget* readable : std::initializer_list<const QWidget*>{page.txtTaskName, page.txtPath, page.cmbTaskType, page.txtIntMinute})
        EXPECT_FALSE(marked(readable)) << readable->objectName().toStdString();

    // The other three switches stay marked and off. That does not stop the task from being stored,
    // and they count as off: the flag read back at the end is FlagInterval alone.
    page.optIntervall->setChecked(true);
    EXPECT_FALSE(marked(page.optIntervall)) << "a changed field is no longer marked";
    EXPECT_TRUE(marked(page.optStartTime));
    page.btnRemoveTask->click();  // "Task hinzufügen"
    ASSERT_EQ(tasks().size(), 1u) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text.toStdString());
    EXPECT_FALSE(tasks()[0].unread.has_value());
    EXPECT_FALSE(marked(page.optStartTime)) << "storing ends the repair";
    EXPECT_EQ(page.optStartTime->toolTip(), QString());
    ASSERT_TRUE(SaveSettings(*window));

    // The window goes first, so that the second open() can only know what was written to disk.
    window.reset();
    dialogs.asked.clear();
    open();
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_FALSE(tasks()[0].unread.has_value());
    EXPECT_EQ(tasks()[0].name, "Backup");
    EXPECT_EQ(tasks()[0].flag, FlagInterval);
    EXPECT_EQ(tasks()[0].interval, (TimeGroup{0, 5, 0}));
}

TEST_F(TaskRepairTest, EachUnreadableFieldIsLeftEmptyAndMarked) {
    struct Case {
        const char* label;
        std::string from;
        std::string to;
        std::function<std::vector<QWidget*>(TaskPage&)> fields;
    };
    // A mark covers what is read as one value: a bad minute alone marks hour, minute and second,
    // and a bad day list marks the frame around the boxes, not a single day.
    const Case cases[] = {
        {"missing name", "<name>Backup</name>", "", [](TaskPage& p) { return std::vector<QWidget*>{p.txtTaskName}; }},
        {"kind no number", "<type>0</type>", "<type>null</type>", [](TaskPage& p) { return std::vector<QWidget*>{p.cmbTaskType}; }},
        {"interval minute no number", "<min>5</min>", "<min>fünf</min>",
         [](TaskPage& p) { return std::vector<QWidget*>{p.txtIntHour, p.txtIntMinute, p.txtIntSecond}; }},
        {"day list", "<day>1,1,1,1,1,1,1</day>", "<day>jeden Tag</day>", [](TaskPage& p) { return std::vector<QWidget*>{p.frmSelDays}; }},
        {"visible switch", "<visible>0</visible>", "<visible>vielleicht</visible>",
         [](TaskPage& p) { return std::vector<QWidget*>{p.optIsVisible}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.asked.clear();
        TaskPage& page = editBrokenTask(Replaced(exampleWithProgram(), c.from, c.to));
        const std::vector<QWidget*> unread = c.fields(page);
        for (QWidget* field : unread) {
            EXPECT_TRUE(marked(field)) << field->objectName().toStdString();
            // The cast gives null for the combo box, the frame and the check box, which hold no
            // line of text; kind and days are checked separately below.
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                EXPECT_TRUE(line->text().isEmpty());
            }
        }
        if (unread.front() == page.cmbTaskType) {
            EXPECT_EQ(page.cmbTaskType->currentIndex(), -1);
        }
        if (unread.front() == page.frmSelDays) {
            for (const QCheckBox* day : page.dayBoxes()) EXPECT_FALSE(day->isChecked());
            page.optMonday->setChecked(true);
            EXPECT_FALSE(marked(page.frmSelDays)) << "a day chosen repairs the list";
        }
        // The rest is read: the name unless it is the problem, the interval switch from the flag.
        if (unread.front() != page.txtTaskName) {
            EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Backup"));
        }
        EXPECT_FALSE(marked(page.txtPath));
        // The flag is still 1 in each of these cases, so the interval switch is on even where the
        // interval's own numbers could not be read.
        EXPECT_TRUE(page.optIntervall->isChecked());
        // page and the pointers in unread die with the window here; the next round writes its own
        // config and opens a new one.
        window.reset();
    }
}

}  // namespace
}  // namespace plandrel::testing
