// What a keyboard or screen-reader user meets: every picture-only button has a name and,
// where the window explains it in a balloon, a description; a page change puts the
// keyboard focus into the page, never onto the service panel's start button.
#include <functional>
#include <map>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

using AccessibilityTest = WindowTest;

TEST_F(AccessibilityTest, EveryPictureButtonHasAName) {
    open();
    const auto buttons = window->findChildren<ImageButton*>();
    // Guards the loop below, which would pass without checking anything if findChildren() came
    // back empty.
    ASSERT_GT(buttons.size(), 10);
    for (const ImageButton* button : buttons)
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    for (QAction* action : window->Toolbar1->actions()) {
        // Separators are actions too but have no text to read out.
        if (action->isSeparator()) continue;
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
    }
}

// Compares accessible names with the entries of the string table, so a changed text there needs no
// change here. Only the magnifier is checked for a description as well.
TEST_F(AccessibilityTest, NamesAndDescriptionsComeFromTheWordsTheWindowShows) {
    open();
    const ServicePanelView& panel = window->panel();
    EXPECT_EQ(panel.ImgBtnStartService->accessibleName(), S(ConfigText::StartService));
    EXPECT_EQ(panel.ImgBtnStopService->accessibleName(), S(ConfigText::StopService));
    EXPECT_EQ(panel.ImgBtnSave->accessibleName(), S(ConfigText::SaveChanges));
    EXPECT_EQ(panel.picMagnifier->accessibleName(), S(ConfigText::LogViewerButton));
    EXPECT_EQ(panel.picMagnifier->accessibleDescription(), S(ConfigText::SwitchToLogViewer));
    EXPECT_EQ(window->taskPage().btnRemoveTask->accessibleName(), S(ConfigText::AddTask));
    EXPECT_EQ(window->logPage().imgbtnDelLog->accessibleName(), S(ConfigText::DeleteLogFile));

    TaskPage& page = window->taskPage();
    page.cmbTaskType->setCurrentIndex(0);
    EXPECT_EQ(page.imgBtnBrowse->accessibleName(), S(ConfigText::BrowseExecutablesTip));
    // The browse button serves several task kinds: at index 0 it looks for programs, at 5 for
    // computers. Its name has to change with the selection, or a screen reader would announce the
    // wrong action.
    page.cmbTaskType->setCurrentIndex(5);
    dialogs.asked.clear();
    EXPECT_EQ(page.imgBtnBrowse->accessibleName(), S(ConfigText::BrowseComputersTip)) << "the browse button follows the task kind";
}

TEST_F(AccessibilityTest, APageChangePutsTheFocusIntoThePagesFirstField) {
    open();
    window->show();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"message page", [this] { window->showMessagePage(); }},
        {"log page", [this] { window->showLogPage(); }},
        {"task page", [this] { window->showTaskPage(); }},
    };
    // Keyed by the same names as the changes above. A page added there needs an entry here too,
    // because at() throws on an unknown name.
    const std::map<std::string, QWidget*> firstFields = {
        {"message page", window->mailPage().txtMailServer},
        {"log page", window->logPage().grdLog},
        {"task page", window->taskPage().txtTaskName},
    };
    EXPECT_NE(window->focusWidget(), window->panel().ImgBtnStartService) << "at start-up";
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Puts the focus on the start button before each change, so a page change that leaves the
        // focus where it was fails the test.
        window->panel().ImgBtnStartService->setFocus();
        change();
        // focusWidget() is the window's own record of its focus child and, unlike hasFocus(), does
        // not need the window to be active.
        EXPECT_EQ(window->focusWidget(), firstFields.at(name));
    }
}

}  // namespace
}  // namespace plandrel::testing
