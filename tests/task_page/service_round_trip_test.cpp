// Tasks composed in the editor, saved by the window and read by the service's loader keep
// their schedules, and the task list previews the run the service will make.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

#include "common/schedule_preview.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "config_app/settings/save_load.h"
#include "config_app/task_page/task_list_delegate.h"
#include "service/schedule/task_list_reader.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

class ServiceRoundTripTest : public WindowTest {};

// The array holds hour, minute and second in this order; an empty text is left for the page to
// turn into 00.
void SetTime(std::array<QLineEdit*, 3> fields, const char* h, const char* m, const char* s) {
    fields[0]->setText(QString::fromLatin1(h));
    fields[1]->setText(QString::fromLatin1(m));
    fields[2]->setText(QString::fromLatin1(s));
}

TEST_F(ServiceRoundTripTest, SavedTasksReachTheServiceWithTheSameSchedules) {
    MainWindow& window = open();
    TaskPage& page = window.taskPage();

    page.cmbTaskType->setCurrentIndex(1);  // logoff, every 90 minutes in office hours on work days
    page.txtTaskName->setText(QStringLiteral("Abmelden \"Büro\" <1>"));
    page.optStartTime->setChecked(true);
    page.optStopTime->setChecked(true);  // checks the interval too
    SetTime({page.txtIntHour, page.txtIntMinute, page.txtIntSecond}, "1", "30", "");
    SetTime({page.txtStartHour, page.txtStartMinute, page.txtStartSecond}, "08", "00", "00");
    SetTime({page.txtStopHour, page.txtStopMinute, page.txtStopSecond}, "17", "5", "");
    page.optAdvancedSettings->setChecked(true);
    page.optWorkDays->click();
    page.btnRemoveTask->click();

    page.cmbTaskType->setCurrentIndex(2);  // reboot at 03:15 every day
    page.txtTaskName->setText(QStringLiteral("Neustart"));
    page.optStartTime->setChecked(true);
    SetTime({page.txtStartHour, page.txtStartMinute, page.txtStartSecond}, "3", "15", "0");
    page.btnRemoveTask->click();

    ASSERT_EQ(window.taskPage().tasks->records().size(), 2u) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text.toStdString());
    ASSERT_TRUE(SaveSettings(window));

    TaskTable table;
    ASSERT_EQ(ReadTaskList(configFile(), table).status, TaskListStatus::Loaded);
    ASSERT_EQ(table.size(), 2u);
    const LocalMoment now = MakeMoment(20803, 6, 0, 0);  // a Wednesday morning
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const ConfigTask edited = window.taskPage().tasks->records()[i];
        const ConfigTask& loaded = table[i];
        EXPECT_EQ(loaded.name, edited.name);
        EXPECT_EQ(loaded.type, edited.type);
        EXPECT_EQ(loaded.flag, edited.flag);
        EXPECT_EQ(std::tie(loaded.interval.hour, loaded.interval.min, loaded.interval.sec),
                  std::tie(edited.interval.hour, edited.interval.min, edited.interval.sec));
        EXPECT_EQ(std::tie(loaded.start.hour, loaded.start.min, loaded.start.sec),
                  std::tie(edited.start.hour, edited.start.min, edited.start.sec));
        EXPECT_EQ(std::tie(loaded.stop.hour, loaded.stop.min, loaded.stop.sec),
                  std::tie(edited.stop.hour, edited.stop.min, edited.stop.sec));
        EXPECT_EQ(loaded.days, edited.days);
        EXPECT_EQ(ScheduleSummary(loaded, SharedStrings()), ScheduleSummary(edited, SharedStrings()));
    }
    EXPECT_EQ(table[0].flag, 15);
    EXPECT_EQ(ScheduleSummary(table[0], SharedStrings()), "alle 01:30:00 von 08:00:00 bis 17:05:00, werktags");
    // Without a service the interval's grid is not known (it starts with the service, or with
    // the window once it runs), so, as in zorbex --list, no time is shown for it.
    EXPECT_EQ(ScheduleLine(window.taskPage().tasks->records()[0], now),
              QStringLiteral("alle 01:30:00 von 08:00:00 bis 17:05:00, werktags"));
    EXPECT_EQ(ScheduleLine(window.taskPage().tasks->records()[1], now),
              QStringLiteral("um 03:15:00 · nächster Lauf: 17.12.2026 03:15:00"));
}

// The two optional switches travel editor -> config.xml -> service and editor, and a task
// without them gains no element: a file saved without them stays as it was.
TEST_F(ServiceRoundTripTest, OverlapAndCatchUpSwitchesSurviveSaveAndLoad) {
    const auto program = dir() / "sicherung.sh";
    // The tasks get a path to a file that exists; nothing in this test runs it.
    std::ofstream(program) << "#!/bin/sh\n";
    struct Added {
        const char* name;
        bool noOverlap;
        bool catchUp;
    };
    // All four combinations, so that two switches mixed up with each other would be noticed and
    // not only a lost one.
    const Added added[] = {{"Beide", true, true}, {"Nur Sperre", true, false}, {"Nur Nachholen", false, true}, {"Keiner", false, false}};

    MainWindow& first = open();
    TaskPage& page = first.taskPage();
    for (const Added& task : added) {
        page.cmbTaskType->setCurrentIndex(0);
        page.txtTaskName->setText(QString::fromUtf8(task.name));
        page.txtPath->setText(QString::fromStdString(program.string()));
        page.optStartTime->setChecked(true);
        SetTime({page.txtStartHour, page.txtStartMinute, page.txtStartSecond}, "02", "00", "00");
        // Both switches are set in every round, also to false, so a value left from the previous
        // task cannot slip into this one.
        page.optNoOverlap->setChecked(task.noOverlap);
        page.optCatchUp->setChecked(task.catchUp);
        page.btnRemoveTask->click();
        EXPECT_FALSE(page.optNoOverlap->isChecked() || page.optCatchUp->isChecked()) << "an added task leaves the editor empty";
    }
    ASSERT_EQ(first.taskPage().tasks->records().size(), 4u) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text.toStdString());
    ASSERT_TRUE(SaveSettings(first));
    // Kept byte for byte as the reference for saving again from a fresh window.
    const std::string saved = readConfig();

    TaskTable table;
    ASSERT_EQ(ReadTaskList(configFile(), table).status, TaskListStatus::Loaded);
    ASSERT_EQ(table.size(), 4u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(added[i].name);
        EXPECT_EQ(table[i].noOverlap, added[i].noOverlap);
        EXPECT_EQ(table[i].catchUp, added[i].catchUp);
    }
    const auto occurrences = [&](const std::string& text) {
        std::size_t count = 0;
        // Searching on from at + 1 finds every further match. The callers pass opening tags only,
        // so a closing tag such as </no_overlap> is not counted.
        for (auto at = saved.find(text); at != std::string::npos; at = saved.find(text, at + 1)) ++count;
        return count;
    };
    // Of the four tasks only "Beide" and "Nur Sperre" have this switch, and only "Beide" and "Nur
    // Nachholen" the next one. Writing the element for a switch that is off as well would give 4.
    EXPECT_EQ(occurrences("<no_overlap>"), 2u);
    EXPECT_EQ(occurrences("<catch_up>"), 2u);

    // A fresh window shows each task's switches in the editor, and saving unchanged
    // writes the same bytes.
    MainWindow& second = open();
    TaskPage& reopened = second.taskPage();
    // Saved before any task is edited, since taking tasks out and putting them back could already
    // change the file.
    ASSERT_TRUE(SaveSettings(second));
    EXPECT_EQ(readConfig(), saved);
    for (const Added& task : added) {
        SCOPED_TRACE(task.name);
        // Selected by name and not by row, because the rows may shift as each round takes a task
        // out and adds it again.
        SelectTaskNamed(reopened, QString::fromUtf8(task.name));
        reopened.btnAddTask->click();  // "Task editieren"
        EXPECT_EQ(reopened.optNoOverlap->isChecked(), task.noOverlap);
        EXPECT_EQ(reopened.optCatchUp->isChecked(), task.catchUp);
        reopened.btnRemoveTask->click();  // back into the list, unchanged
    }
    // This save covers what the rounds through the editor left behind, so a switch lost on the way
    // back into the list shows up in the file.
    ASSERT_TRUE(SaveSettings(second));
    TaskTable again;
    ASSERT_EQ(ReadTaskList(configFile(), again).status, TaskListStatus::Loaded);
    ASSERT_EQ(again.size(), 4u);
    for (const ConfigTask& record : again) {
        // The order of the tasks may differ from added by now, so each loaded record finds its
        // expectation by name. The assertion after it keeps the end pointer from being
        // dereferenced.
        const auto* task = std::find_if(std::begin(added), std::end(added), [&](const Added& a) { return record.name == a.name; });
        ASSERT_NE(task, std::end(added)) << record.name;
        EXPECT_EQ(record.noOverlap, task->noOverlap) << record.name;
        EXPECT_EQ(record.catchUp, task->catchUp) << record.name;
    }
}

}  // namespace
}  // namespace plandrel::testing
