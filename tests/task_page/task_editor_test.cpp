// The task page's commands through the real window: add, edit, remove, kind reaction, browse.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

#include "config_app/mail_page/mail_page.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_panel_operations.h"
#include "config_app/task_page/task_editor.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

// Drives the task page of a real main window by setting widgets and clicking buttons, then reads
// back the boxes asked, the stored tasks, the list rows and the unsaved-changes flag. openPage
// builds the window with a FakePanel as its service panel, and fillValidTask types in an
// acceptable task that tests then spoil or store. Go by what the buttons do here: btnRemoveTask
// stores the typed task, btnAddTask takes the selected one back into the fields, and imgbtnEdit
// removes it. Where setup could leave traces, the recorded boxes and the flag are cleared before
// the click under test.
class FakePanel : public ServicePanelOperations {
public:
    explicit FakePanel(bool localSystem) : localSystem_(localSystem) {}
    void setServiceControlButtons() override {}
    void startServiceCommand() override {}
    void stopServiceCommand() override {}
    void restartAfterSave() override {}
    bool isServiceOnLocalSystem() override { return localSystem_; }

private:
    bool localSystem_;
};

class TaskEditorTest : public WindowTest {
protected:
    // The new window is built before the assignment destroys an earlier one, so a page reference
    // from a previous call is dead once this returns. Boxes shown during startUp are dropped, so
    // tests see only their own.
    TaskPage& openPage(bool serviceOnLocalSystem = false) {
        window = std::make_unique<MainWindow>(dir(), dialogs, [serviceOnLocalSystem](MainWindow&) {
            return std::make_unique<FakePanel>(serviceOnLocalSystem);
        });
        window->startUp();
        dialogs.asked.clear();
        return window->taskPage();
    }
    TaskEditor& editor() { return *window->findChild<TaskEditor*>(); }
    QString existingProgram() const { return tempDir.filePath(QStringLiteral("sicherung.sh")); }
    void makeProgram() const { std::ofstream(existingProgram().toStdString()) << "#!/bin/sh\n"; }

    // A Standard task with a 10-minute interval that passes every check.
    void fillValidTask(TaskPage& page, const QString& name) {
        // Touches only kind, name, path and interval; start time, stop time and day choice stay as
        // the page has them. The program file is written first because a Standard task without an
        // existing file is refused.
        makeProgram();
        page.cmbTaskType->setCurrentIndex(0);
        page.txtTaskName->setText(name);
        page.txtPath->setText(existingProgram());
        page.optIntervall->setChecked(true);
        page.txtIntHour->setText(QStringLiteral("00"));
        page.txtIntMinute->setText(QStringLiteral("10"));
        page.txtIntSecond->setText(QStringLiteral("00"));
    }
    std::vector<QString> askedTexts() const {
        std::vector<QString> texts;
        for (const auto& asked : dialogs.asked) texts.push_back(asked.text);
        return texts;
    }
    static QString L(ConfigText id) { return S(id) + QLatin1Char('\n'); }
};

struct AddCase {
    const char* label;
    std::function<void(TaskPage&)> setUp;  // on top of a valid task named "Neu"
    // Functions instead of strings, so the wording is looked up when the case runs and not while
    // the table is built.
    std::vector<std::function<QString()>> messages;
    bool stored;
    // Whether the unsaved-changes flag is up after the click. It can be true for a refused task:
    // in the table, the checks for name, interval, times and days leave it set, while a missing
    // file, receiver or computer does not.
    bool flagged;
};

TEST_F(TaskEditorTest, AddCommandChecksInOrder) {
    const auto text = [](ConfigText id) { return [id] { return S(id); }; };
    const auto line = [](ConfigText id) { return [id] { return S(id) + QLatin1Char('\n'); }; };
    const AddCase cases[] = {
        {"standard task without path says the file is missing, not that the path is empty",
         [](TaskPage& p) { p.txtPath->clear(); },
         {text(ConfigText::TaskFileNotFound)},
         false,
         false},
        {"stop time without interval is refused first",
         [](TaskPage& p) {
             // The missing path would by itself bring TaskFileNotFound, as in the case above. Only
             // the interval message appears, which proves that this check comes first and ends the
             // run.
             p.txtPath->clear();
             p.optStopTime->setChecked(true);
             p.optIntervall->setChecked(false);
         },
         {text(ConfigText::StopTimeNeedsInterval)},
         false,
         false},
        {"stop time with interval but no start time",
         [](TaskPage& p) { p.optStopTime->setChecked(true); },
         {line(ConfigText::StopTimeNeedsStartTime)},
         false,
         true},
        {"all-empty interval becomes 00 and fails only on the zero rule",
         [](TaskPage& p) {
             for (QLineEdit* f : {p.txtIntHour, p.txtIntMinute, p.txtIntSecond}) f->clear();
         },
         {line(ConfigText::IntervalTooShort)},
         false,
         true},
        {"equal start and stop texts",
         [](TaskPage& p) {
             p.optStartTime->setChecked(true);
             p.optStopTime->setChecked(true);
             for (QLineEdit* f : {p.txtStartHour, p.txtStopHour}) f->setText(QStringLiteral("07"));
         },
         {[] { return S(ConfigText::StartEqualsStop); }},
         false,
         true},
        {"7 and 07 are different times",
         [](TaskPage& p) {
             p.optStartTime->setChecked(true);
             p.optStopTime->setChecked(true);
             // The times are compared as text, not as numbers, so 7 and 07 count as different and
             // the task is stored.
             p.txtStartHour->setText(QStringLiteral("7"));
             p.txtStopHour->setText(QStringLiteral("07"));
         },
         {},
         true,
         true},
        {"no schedule at all",
         [](TaskPage& p) { p.optIntervall->setChecked(false); },
         {line(ConfigText::IntervalOrStartTimeMissing)},
         false,
         true},
        {"day choice without a day",
         [](TaskPage& p) { p.optAdvancedSettings->setChecked(true); },
         {line(ConfigText::NoStartDay)},
         false,
         true},
        {"no name", [](TaskPage& p) { p.txtTaskName->clear(); }, {line(ConfigText::TaskNameMissing)}, false, true},
        {"log mail without any mail server gives both lines in one box",
         [](TaskPage& p) {
             // Kind 6 uses the path field for the receiver, filled in here so that only the mail
             // server is missing. One expected entry with an inner newline means one box, not two.
             p.cmbTaskType->setCurrentIndex(6);
             p.txtPath->setText(QStringLiteral("admin@beispiel.de"));
         },
         {[] { return S(ConfigText::NoMailServerYet) + QLatin1Char('\n') + S(ConfigText::AddMailServerHint); }},
         false,
         false},
        {"log mail without receiver",
         [](TaskPage& p) {
             // There is no mail server here either, yet only the receiver is reported: that check
             // runs first and stops.
             p.cmbTaskType->setCurrentIndex(6);
             p.txtPath->clear();
         },
         {text(ConfigText::SendToMissing)},
         false,
         false},
        {"remote task without computer",
         [](TaskPage& p) {
             p.cmbTaskType->setCurrentIndex(4);
             p.txtPath->clear();
         },
         {text(ConfigText::ComputerMissing)},
         false,
         false},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh window for each case, since a task stored by one case would spoil the counts of
        // the next.
        TaskPage& page = openPage();
        fillValidTask(page, QStringLiteral("Neu"));
        c.setUp(page);
        // The setup may itself raise the flag or a box, so both are reset here and whatever is
        // found afterwards comes from the click.
        window->unsavedChanges().setHasChanged(false);
        dialogs.asked.clear();

        page.btnRemoveTask->click();

        std::vector<QString> expected;
        for (const auto& message : c.messages) expected.push_back(message());
        EXPECT_EQ(askedTexts(), expected);
        EXPECT_EQ(tasks().size(), c.stored ? 1u : 0u);
        EXPECT_EQ(page.lstWatchTasks->model()->rowCount(), c.stored ? 1 : 0);
        EXPECT_EQ(hasChanged(), c.flagged);
    }
}

TEST_F(TaskEditorTest, DuplicateNameIsReportedThenTheCollectedMessagesAndNothingIsStored) {
    TaskPage& page = openPage();
    fillValidTask(page, QStringLiteral("Sicherung"));
    page.btnRemoveTask->click();
    ASSERT_EQ(tasks().size(), 1u);

    fillValidTask(page, QStringLiteral("Sicherung"));
    page.optIntervall->setChecked(false);  // also invalid: no schedule
    window->unsavedChanges().setHasChanged(false);
    dialogs.asked.clear();
    page.btnRemoveTask->click();

    // Two boxes: the taken name gets its own, and the run goes on to gather the schedule fault for
    // a second one. The flag is raised although the list keeps its one task.
    EXPECT_EQ(askedTexts(),
              (std::vector<QString>{S(ConfigText::TaskNameTaken), L(ConfigText::IntervalOrStartTimeMissing)}));
    EXPECT_EQ(tasks().size(), 1u);
    EXPECT_TRUE(hasChanged());
}

TEST_F(TaskEditorTest, LogoffTaskKeepsTheDisabledFieldsAndStoresFlagOne) {
    TaskPage& page = openPage();
    // Both texts go in before the kind is switched. Kind 1 disables the fields but does not empty
    // them, and storing reads them regardless, which the exe and param checks below confirm.
    page.txtPath->setText(QStringLiteral("/alt/pfad"));
    page.txtStartParams->setText(QStringLiteral("--alt"));
    page.cmbTaskType->setCurrentIndex(1);
    EXPECT_FALSE(page.txtPath->isEnabled());
    EXPECT_FALSE(page.imgBtnBrowse->isEnabled());
    page.txtTaskName->setText(QStringLiteral("Abmelden"));
    page.optIntervall->setChecked(true);
    // Only the seconds are typed; the blank minute field is stored as 0, and an interval of one
    // second is long enough to be accepted.
    page.txtIntSecond->setText(QStringLiteral("1"));
    page.btnRemoveTask->click();

    ASSERT_EQ(tasks().size(), 1u);
    const ConfigTask& entry = tasks().front();
    EXPECT_EQ(entry.flag, 1);
    EXPECT_EQ(entry.type, 1);
    EXPECT_EQ(entry.exe, "/alt/pfad");
    EXPECT_EQ(entry.param, "--alt");
    EXPECT_EQ(entry.interval.sec, 1);
    EXPECT_EQ(entry.interval.min, 0);
    // -1 means that no start time was given, which keeps it apart from hour 0.
    EXPECT_EQ(entry.start.hour, -1);
    // The fields are cleared for the next task; the kind stays.
    EXPECT_TRUE(page.txtTaskName->text().isEmpty());
    EXPECT_FALSE(page.optIntervall->isChecked());
    EXPECT_EQ(page.cmbTaskType->currentIndex(), 1);
    EXPECT_EQ(CurrentTaskRow(page), 0);
}

TEST_F(TaskEditorTest, KindReactionSetsFieldsAndCaptions) {
    TaskPage& page = openPage();
    struct Case {
        int kind;
        bool browse, path, params;
        ConfigText caption;
    };
    // One page runs through the kinds in this order, so each step must undo the one before: kind 5
    // has to enable the path again after 3, and 6 has to switch browsing off after 5.
    for (const Case& c :
         {Case{0, true, true, true, ConfigText::PathLabel}, Case{1, false, false, false, ConfigText::PathLabel},
          Case{3, false, false, false, ConfigText::PathLabel},
          Case{5, true, true, false, ConfigText::ChooseComputerLabel},
          Case{6, false, true, false, ConfigText::SendToLabel}}) {
        SCOPED_TRACE(c.kind);
        page.cmbTaskType->setCurrentIndex(c.kind);
        EXPECT_EQ(page.imgBtnBrowse->isEnabled(), c.browse);
        EXPECT_EQ(page.txtPath->isEnabled(), c.path);
        EXPECT_EQ(page.txtStartParams->isEnabled(), c.params);
        EXPECT_EQ(page.lblPath->text(), S(c.caption));
    }
}

TEST_F(TaskEditorTest, RemoteKindOnLocalSystemAnsweredNoSwitchesBackToStandard) {
    TaskPage& page = openPage(/*serviceOnLocalSystem=*/true);
    // The answer must be in place first, because the question is asked from within the index
    // change.
    dialogs.answers = {MsgAnswer::No};
    page.cmbTaskType->setCurrentIndex(4);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, S(ConfigText::DomainAdminQuestion));
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(page.cmbTaskType->currentIndex(), 0);
    EXPECT_EQ(page.lblPath->text(), S(ConfigText::PathLabel));
}

TEST_F(TaskEditorTest, EditOfTheOnlyTaskEmptiesTheListAndAddingBackRestoresIt) {
    TaskPage& page = openPage();
    fillValidTask(page, QStringLiteral("Sicherung"));
    page.optAdvancedSettings->setChecked(true);
    page.optWorkDays->click();
    page.btnRemoveTask->click();
    ASSERT_EQ(tasks().size(), 1u);
    // A copy, not a reference: editing takes the task out of the list, and a reference would
    // dangle.
    const ConfigTask stored = tasks().front();

    page.btnAddTask->click();  // "Task editieren"
    EXPECT_EQ(page.lstWatchTasks->model()->rowCount(), 0);
    EXPECT_EQ(CurrentTaskRow(page), -1);
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Sicherung"));
    EXPECT_EQ(page.txtIntMinute->text(), QStringLiteral("10"));
    EXPECT_EQ(page.txtIntHour->text(), QStringLiteral("00"));

    // Added back untouched, so the comparison proves that filling the fields and reading them
    // again loses nothing of the task, day choice included.
    page.btnRemoveTask->click();
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks().front(), stored);
}

TEST_F(TaskEditorTest, ATaskWithoutAKindIsRefusedAndNothingIsStored) {
    TaskPage& page = openPage();  // no config.xml: as on a fresh installation
    ASSERT_EQ(page.cmbTaskType->currentIndex(), -1) << "no kind is chosen for the user";
    fillValidTask(page, QStringLiteral("Ohne Typ"));
    page.cmbTaskType->setCurrentIndex(-1);
    dialogs.asked.clear();
    page.btnRemoveTask->click();
    EXPECT_EQ(askedTexts(), std::vector<QString>{S(ConfigText::TaskKindMissing)});
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Ohne Typ")) << "the input stays for the user to finish";

    // The kind chosen, the same input is stored.
    page.cmbTaskType->setCurrentIndex(0);
    page.btnRemoveTask->click();
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks()[0].type, 0);
}

TEST_F(TaskEditorTest, RemovingTheLastLineSelectsTheNewLastLine) {
    TaskPage& page = openPage();
    for (const char* name : {"A", "B", "C"}) {
        fillValidTask(page, QString::fromLatin1(name));
        page.btnRemoveTask->click();
    }
    // Row 2 is C, the last line. After its removal row 2 no longer exists, so the selection has to
    // move up to row 1, task B. The No answer is tried first, while all three are still in place.
    SelectTaskRow(page, 2);

    dialogs.answers = {MsgAnswer::No};
    page.imgbtnEdit->click();
    EXPECT_EQ(page.lstWatchTasks->model()->rowCount(), 3);
    EXPECT_EQ(dialogs.asked.back().text, S(ConfigText::DeleteTaskQuestion));

    dialogs.answers = {MsgAnswer::Yes};
    page.imgbtnEdit->click();
    ASSERT_EQ(page.lstWatchTasks->model()->rowCount(), 2);
    EXPECT_EQ(tasks().size(), 2u);
    EXPECT_EQ(tasks().back().name, "B");
    EXPECT_EQ(CurrentTaskRow(page), 1);
}

}  // namespace
}  // namespace plandrel::testing
