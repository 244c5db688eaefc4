// Input the user typed and tasks taken out of the list are not lost by one click:
// "Task editieren" asks before it overwrites pending input, and "Rückgängig" brings back
// removed tasks until the next save.
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

class ProtectInputTest : public WindowTest {
protected:
    // Returns the page with the given tasks listed in that order, the editor empty and no dialog
    // recorded, so a test sees only what it causes itself.
    TaskPage& openWithTasks(std::initializer_list<const char*> names) {
        open();
        dialogs.asked.clear();
        TaskPage& page = window->taskPage();
        // Tasks enter the list the way a user puts them there.
        for (const char* name : names) {
            // A task of this type is accepted without a path, so a name and an interval of
            // 00:01:00 are enough to add it.
            page.cmbTaskType->setCurrentIndex(1);
            page.txtTaskName->setText(QString::fromLatin1(name));
            page.optIntervall->setChecked(true);
            page.txtIntHour->setText(QStringLiteral("00"));
            page.txtIntMinute->setText(QStringLiteral("01"));
            page.txtIntSecond->setText(QStringLiteral("00"));
            // Despite its name, this button puts the edited task into the list; the one that
            // removes a task is imgbtnEdit.
            page.btnRemoveTask->click();
        }
        dialogs.asked.clear();
        return page;
    }
    // Reads the names from the view's model, which is what the user sees. stored() reads the task
    // records instead, so comparing the two shows whether they have drifted apart.
    QStringList listed() const {
        QStringList names;
        const QAbstractItemModel* list = window->taskPage().lstWatchTasks->model();
        for (int row = 0; row < list->rowCount(); ++row) names << list->index(row, 0).data().toString();
        return names;
    }
    QStringList stored() const {
        QStringList names;
        for (const ConfigTask& task : tasks()) names << QString::fromStdString(task.name);
        return names;
    }
    // The answer is queued before the click, because the question is asked and answered while
    // click() is still running. Without it the answer would be No and the row would stay.
    void removeRow(int row) {
        SelectTaskRow(window->taskPage(), row);
        dialogs.answers.push_back(MsgAnswer::Yes);
        window->taskPage().imgbtnEdit->click();
    }
    QAction* undo() const { return control<QAction>("mnuUndoRemove"); }
};

// One way of leaving input in the editor: type puts it there, and asks tells whether editing a
// listed task must then raise the question.
struct PendingCase {
    const char* label;
    std::function<void(TaskPage&)> type;
    bool asks;
};

TEST_F(ProtectInputTest, EditAsksBeforeItOverwritesPendingInput) {
    const PendingCase cases[] = {
        {"empty editor", [](TaskPage&) {}, false},
        {"a name typed", [](TaskPage& p) { p.txtTaskName->setText(QStringLiteral("Neu")); }, true},
        {"only a path", [](TaskPage& p) { p.txtPath->setText(QStringLiteral("/bin/ls")); }, true},
        {"only the interval box", [](TaskPage& p) { p.optIntervall->setChecked(true); }, true},
    };
    // Each round opens a new window, so input left over from one case cannot make the next one
    // ask.
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.label);
        TaskPage& page = openWithTasks({"Alpha"});
        c.type(page);
        // The row is selected after the input is made, as a user would do it; selecting alone must
        // not overwrite the editor, or nothing pending would be left to ask about.
        SelectTaskRow(page, 0);
        page.btnAddTask->click();  // answered No by default
        if (c.asks) {
            // The size is asserted first, since the next lines index into the list.
            ASSERT_EQ(dialogs.asked.size(), 1u);
            EXPECT_EQ(dialogs.asked[0].text, S(ConfigText::DiscardEditorInputQuestion));
            EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNoDefaultNo);
            EXPECT_EQ(listed(), QStringList{QStringLiteral("Alpha")}) << "No keeps the task in the list";
            EXPECT_NE(page.txtTaskName->text(), QStringLiteral("Alpha")) << "and the input in the editor";
        } else {
            EXPECT_TRUE(dialogs.asked.empty());
            // Editing takes the task out of the list and into the editor, which is why losing the
            // editor's content would lose the task itself.
            EXPECT_TRUE(listed().isEmpty());
            EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Alpha"));
        }
    }
}

TEST_F(ProtectInputTest, EditAnsweredYesReplacesThePendingInput) {
    TaskPage& page = openWithTasks({"Alpha"});
    page.txtTaskName->setText(QStringLiteral("Neu"));
    SelectTaskRow(page, 0);
    // The same steps as in the case above, with Yes queued: now the typed "Neu" gives way to
    // "Alpha", and the task leaves the list.
    dialogs.answers.push_back(MsgAnswer::Yes);
    page.btnAddTask->click();
    EXPECT_EQ(page.txtTaskName->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ProtectInputTest, UndoBringsRemovedTasksBackWhereTheyWereLastFirst) {
    openWithTasks({"Alpha", "Beta", "Gamma"});
    EXPECT_FALSE(undo()->isEnabled());
    // Beta leaves from row 1, then Alpha from row 0, so each removal has its own row to go back
    // to.
    removeRow(1);  // Beta
    removeRow(0);  // Alpha
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Gamma")});
    EXPECT_TRUE(undo()->isEnabled());
    EXPECT_EQ(undo()->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(undo()->text(), S(ConfigText::Undo));
    EXPECT_TRUE(window->taskPage().lstWatchTasks->actions().contains(undo())) << "in the list's context menu";

    // The removals have already marked the window as changed. Resetting the mark here shows that
    // the undo sets it by itself.
    window->unsavedChanges().setHasChanged(false);
    undo()->trigger();
    // The last removal comes back first: Alpha at row 0, in front of Gamma. The second undo then
    // puts Beta at row 1, which is right only because Alpha is back already.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_TRUE(hasChanged());
    undo()->trigger();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(stored(), listed()) << "the task array runs parallel to the list";
    // Row 1 is Beta, so the task just brought back becomes the current one.
    EXPECT_EQ(CurrentTaskRow(window->taskPage()), 1);
    EXPECT_FALSE(undo()->isEnabled());
    undo()->trigger();  // nothing left: harmless
    EXPECT_EQ(listed().size(), 3);
}

// A refused removal must not be recorded; otherwise an undo would add a second Alpha beside the
// one still listed.
TEST_F(ProtectInputTest, RemoveAnsweredNoLeavesNothingToUndo) {
    TaskPage& page = openWithTasks({"Alpha"});
    SelectTaskRow(page, 0);
    page.imgbtnEdit->click();  // No
    EXPECT_FALSE(undo()->isEnabled());
}

TEST_F(ProtectInputTest, ASaveEndsTheChanceToUndo) {
    openWithTasks({"Alpha", "Beta"});
    removeRow(0);
    // The save button is armed by hand before the save command is called.
    window->setSaveButtonArmed(true, true);
    window->saveCommand();
    EXPECT_FALSE(undo()->isEnabled());
    // Triggered although the action is disabled: Alpha must come back neither in the list nor in
    // the file just written.
    undo()->trigger();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(readConfig().find("Alpha"), std::string::npos);
}

}  // namespace
}  // namespace plandrel::testing
