// The save button and the close questions.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "config_app/hover_tips/hover_tips.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_panel_operations.h"
#include "config_app/service_panel/service_panel_view.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

// Replaces the service panel's operations with counters, so the tests can tell how often the
// window asks for a start or a restart without touching a service.
struct CountingServicePanel : ServicePanelOperations {
    void setServiceControlButtons() override { ++stateShown; }
    void startServiceCommand() override { ++starts; }
    void stopServiceCommand() override {}
    void restartAfterSave() override { ++restarts; }
    bool isServiceOnLocalSystem() override { return false; }
    int stateShown = 0;
    int starts = 0;
    int restarts = 0;
};

class SequenceTest : public WindowTest {
protected:
    MainWindow& openWithPanel() {
        // The window receives a factory and owns the panel it returns. The plain pointer is noted
        // before ownership passes on, and it is valid only as long as this window lives.
        window = std::make_unique<MainWindow>(dir(), dialogs, [this](MainWindow&) {
            auto counting = std::make_unique<CountingServicePanel>();
            panel = counting.get();
            return counting;
        });
        // Set between construction and startUp(). It only counts: no task is added and the input
        // fields stay as they are.
        window->commands().addTask = [this] { ++tasksAdded; };
        window->startUp();
        dialogs.asked.clear();  // the start-up's own message about the missing config.xml
        return *window;
    }
    // A real click sends both press and release, and saving depends on the window having seen
    // both; calling saveCommand() alone does not write the file.
    void clickSave() { QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton); }

    CountingServicePanel* panel = nullptr;
    int tasksAdded = 0;
};

TEST_F(SequenceTest, StartUpAsksTheServicePanelForItsLookOnce) {
    openWithPanel();
    EXPECT_EQ(panel->stateShown, 1);
    EXPECT_FALSE(hasChanged());
}

TEST_F(SequenceTest, SaveButtonWithoutChangesSavesNothingButStillRestartsTheService) {
    openWithPanel();
    clickSave();
    // The restart does not depend on a save: the click finds nothing to write and still asks for
    // it once.
    EXPECT_EQ(panel->restarts, 1);
    EXPECT_FALSE(std::filesystem::exists(configFile()));
    EXPECT_TRUE(dialogs.asked.empty());
    // Both marks are used up by the click, so a later saveCommand() without a click does not count
    // as pressed.
    EXPECT_FALSE(window->saveButtonPressed());
    EXPECT_FALSE(window->saveButtonReleased());
}

TEST_F(SequenceTest, SaveCountsOnlyAfterTheButtonWasPressedAndReleased) {
    openWithPanel();
    window->setChangedStatus();
    // Without the two marks only the writing is left out; the restart and the clearing of the flag
    // still happen.
    window->saveCommand();  // a click that never pressed the button
    EXPECT_FALSE(std::filesystem::exists(configFile()));
    EXPECT_EQ(panel->restarts, 1);
    EXPECT_FALSE(hasChanged());
}

TEST_F(SequenceTest, SaveOffersThePendingTaskWithoutIconAndClearsTheFlag) {
    openWithPanel();
    control<QLineEdit>("txtTaskName")->setText("Backup");
    // One answer is enough, because the save button asks only about the pending task and then
    // writes without a further question.
    dialogs.answers = {MsgAnswer::Yes};
    clickSave();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, S(ConfigText::SaveNewTaskQuestion));
    // The same question carries the Information icon when it is asked on closing.
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::None);
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(tasksAdded, 1);
    EXPECT_TRUE(std::filesystem::exists(configFile()));
    EXPECT_FALSE(hasChanged());
    EXPECT_EQ(window->panel().ImgBtnSave->pictureName(), QStringLiteral("save_clean"));
    EXPECT_EQ(panel->restarts, 1);
}

TEST_F(SequenceTest, SavingFromTheMessagePageWritesTaskListAndReturnsToTheMessagePage) {
    openWithPanel();
    window->showMessagePage();
    control<QLineEdit>("txtMailSubject")->setText("Fehler");
    clickSave();
    // The file names the task list although the message page is showing, while the state in memory
    // has to keep frmMessage, as checked below.
    EXPECT_NE(readConfig().find("<last_win>frmTaskList</last_win>"), std::string::npos);
    EXPECT_EQ(window->pageShowing(), MainWindow::Page::Message);
    EXPECT_EQ(window->windowTitle(), S(ConfigText::MessageSettingsTitle));
    EXPECT_EQ(window->state().LastWindow, QStringLiteral("frmMessage"));
}

// The save writes the settings model: it shows no other page on the way, not even for a
// moment (no caption change, no second reading of the log).
TEST_F(SequenceTest, SaveLeavesThePageShowingAlone) {
    openWithPanel();
    int logLoads = 0;
    window->commands().loadLogFile = [&] { ++logLoads; };
    for (const MainWindow::Page page : {MainWindow::Page::Task, MainWindow::Page::Message, MainWindow::Page::Log}) {
        window->showPage(page);
        const int loadsBefore = logLoads;
        // The spy is created after showPage(), so the caption change of that switch is not
        // recorded and the list holds only what the save causes.
        QSignalSpy captionChanges(window.get(), &QWidget::windowTitleChanged);
        // The page number makes the subject different in each round, so text left in the file by
        // the previous round cannot satisfy the search.
        const std::string subject = "Fehler " + std::to_string(static_cast<int>(page));
        control<QLineEdit>("txtMailSubject")->setText(QString::fromStdString(subject));
        control<QLineEdit>("txtTaskName")->setText("Backup");
        dialogs.answers = {MsgAnswer::Yes};
        clickSave();
        EXPECT_NE(readConfig().find("<mail_subject>" + subject + "</mail_subject>"), std::string::npos);
        EXPECT_EQ(window->pageShowing(), page);
        EXPECT_TRUE(captionChanges.isEmpty());
        EXPECT_EQ(logLoads, loadsBefore);
        // The counting addTask leaves the field filled, so it is emptied here and the next round
        // enters the pending task anew.
        control<QLineEdit>("txtTaskName")->clear();
    }
    EXPECT_EQ(tasksAdded, 3) << "the pending task is offered from every page";
}

TEST_F(SequenceTest, ClosingWithOnlyTheIntervalBoxCheckedStillOffersThePendingTask) {
    openWithPanel();
    control<QCheckBox>("optIntervall")->setChecked(true);
    // The first No declines the pending task, the second declines saving; neither stops the close.
    dialogs.answers = {MsgAnswer::No, MsgAnswer::No};
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].text, S(ConfigText::SaveNewTaskQuestion));
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNo);
    // The checked box is an unsaved change of its own: it is offered for saving too.
    EXPECT_EQ(dialogs.asked[1].text, S(ConfigText::SaveChangesQuestion));
    EXPECT_EQ(dialogs.asked[1].buttons, MsgButtons::YesNoCancel);
    EXPECT_FALSE(std::filesystem::exists(configFile()));
    EXPECT_EQ(tasksAdded, 0);
}

TEST_F(SequenceTest, AddingThePendingTaskOnCloseKeepsTheWindowOpen) {
    openWithPanel();
    control<QLineEdit>("txtTaskName")->setText("Backup");
    // Yes to the pending task ends the close at once: the save question is not reached, so one
    // question is recorded and the window stays.
    dialogs.answers = {MsgAnswer::Yes};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(tasksAdded, 1);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(window->hoverTips().isTracking());  // a cancelled close keeps the balloons working
}

TEST_F(SequenceTest, CancelKeepsTheWindowAndEveryEdit) {
    openWithPanel();
    control<QLineEdit>("txtMailSubject")->setText("Fehler in <TASKNAME>");
    // A mail subject alone is no pending task, so this single answer goes to the save question.
    dialogs.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.asked.back().text, S(ConfigText::SaveChangesQuestion));
    EXPECT_EQ(control<QLineEdit>("txtMailSubject")->text(), QStringLiteral("Fehler in <TASKNAME>"));
    EXPECT_TRUE(hasChanged());
    EXPECT_FALSE(std::filesystem::exists(configFile()));
}

TEST_F(SequenceTest, YesOnCloseSavesAndCloses) {
    openWithPanel();
    window->showLogPage();
    control<QLineEdit>("txtMailSubject")->setText("Fehler");
    // One Yes covers the save question, and the close goes on after the file is written. It starts
    // from the log page to show that the task list is written as the last window from there too.
    dialogs.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(window->close());
    EXPECT_NE(readConfig().find("<mail_subject>Fehler</mail_subject>"), std::string::npos);
    EXPECT_NE(readConfig().find("<last_win>frmTaskList</last_win>"), std::string::npos);
    EXPECT_EQ(panel->restarts, 0);  // closing never touches the service
    EXPECT_FALSE(window->hoverTips().isTracking());
}

TEST_F(SequenceTest, MenuSaveRunsTheServiceStartCommand) {
    openWithPanel();
    window->mnuFileSave->trigger();
    // The menu entry and the button lead to the same command, so one use of each gives two starts.
    window->panel().ImgBtnStartService->click();
    EXPECT_EQ(panel->starts, 2);
}

}  // namespace
}  // namespace plandrel::testing
