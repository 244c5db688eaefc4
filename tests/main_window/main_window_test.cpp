// The main window: its controls, captions, pages, menus, toolbar and the save button.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "config_app/main_window/about_box.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_panel_operations.h"
#include "config_app/service_panel/service_panel_view.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

TEST_F(WindowTest, EveryControlCarriesItsDesignNameAndKind) {
    open();
    const std::pair<const char*, const char*> controls[] = {
        {"frmTaskList", "QFrame"}, {"frmMailSettings", "QFrame"}, {"frmLog", "QFrame"},
        {"txtTaskName", "QLineEdit"}, {"cmbTaskType", "QComboBox"}, {"txtPath", "QLineEdit"},
        {"imgBtnBrowse", "QToolButton"}, {"txtStartParams", "QLineEdit"}, {"optIsVisible", "QCheckBox"},
        {"optIntervall", "QCheckBox"}, {"txtIntHour", "QLineEdit"}, {"txtIntMinute", "QLineEdit"},
        {"txtIntSecond", "QLineEdit"}, {"optStartTime", "QCheckBox"}, {"txtStartHour", "QLineEdit"},
        {"txtStartMinute", "QLineEdit"}, {"txtStartSecond", "QLineEdit"}, {"optStopTime", "QCheckBox"},
        {"txtStopHour", "QLineEdit"}, {"txtStopMinute", "QLineEdit"}, {"txtStopSecond", "QLineEdit"},
        {"optAdvancedSettings", "QCheckBox"}, {"frmSelDays", "QFrame"}, {"optWorkDays", "QRadioButton"},
        {"optWeekend", "QRadioButton"}, {"optDaily", "QRadioButton"}, {"optCustom", "QRadioButton"},
        {"optMonday", "QCheckBox"}, {"optSunday", "QCheckBox"}, {"btnRemoveTask", "QToolButton"},
        {"btnAddTask", "QToolButton"}, {"imgbtnEdit", "QToolButton"}, {"lstWatchTasks", "QListView"},
        {"txtMailServer", "QLineEdit"}, {"chkSmtpAuth", "QCheckBox"}, {"txtUserName", "QLineEdit"},
        {"txtPwd", "QLineEdit"}, {"txtSender", "QLineEdit"}, {"ImgBtnAddServer", "QToolButton"},
        {"ImgBtnRemoveServer", "QToolButton"}, {"lstServerList", "QListView"},
        {"txtNewReciever", "QLineEdit"}, {"ImgBtnAdd", "QToolButton"}, {"ImgBtnRemove", "QToolButton"},
        {"lstListOfRecievers", "QListWidget"}, {"txtMailSubject", "QLineEdit"},
        {"txtMailText", "QPlainTextEdit"}, {"ImgBtnInsertDir", "QToolButton"}, {"grdLog", "QTableView"},
        {"imgbtnDelLog", "QToolButton"}, {"imgbtnRefreshLog", "QToolButton"}, {"grdMiniLog", "QTableView"},
        {"ImgBtnStartService", "QToolButton"}, {"ImgBtnStopService", "QToolButton"},
        {"imgServiceState", "QLabel"}, {"lblServiceState", "QLabel"}, {"ImgServiceStateBack", "QFrame"},
        {"lblBtnDesc", "QLabel"}, {"ImgBtnSave", "QToolButton"}, {"picMagnifier", "QToolButton"},
        {"Image6", "QToolButton"}, {"Toolbar1", "QToolBar"},
    };
    // findChild searches all levels, so controls on pages that are not showing are found too. The
    // kind is checked with inherits(), which accepts subclasses: btnRemoveTask is an ImageButton
    // and still passes as a QToolButton.
    for (const auto& [name, kind] : controls) {
        const QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
        // Fatal, because the next line dereferences the pointer; the name in the message tells
        // which table row failed.
        ASSERT_NE(found, nullptr) << name;
        EXPECT_TRUE(found->inherits(kind)) << name << " is a " << found->metaObject()->className();
    }
    EXPECT_EQ(control<QLineEdit>("txtPwd")->echoMode(), QLineEdit::Password);
    // Two characters are enough for the seconds of a clock time and keep longer input out of the
    // field.
    EXPECT_EQ(control<QLineEdit>("txtStopSecond")->maxLength(), 2);
}

TEST_F(WindowTest, CaptionsComeFromTheStringTable) {
    open();
    const std::pair<const char*, ConfigText> captions[] = {
        {"lblServiceOptions", ConfigText::ServiceOptionsHeading},
        {"lblServiceStatus2", ConfigText::LogEventsHeading},
        {"lblTaskSettings", ConfigText::TaskSettingsHeading},
        {"lblTaskName", ConfigText::TaskNameLabel},
        {"lblPath", ConfigText::PathLabel},
        {"lblStartParams", ConfigText::StartParametersLabel},
        {"lblStartTime", ConfigText::StartTimeLabel},
        {"lblStartTime2", ConfigText::IntervalLabel},
        {"lblStopTime", ConfigText::StopTimeLabel},
        {"lblTaskList", ConfigText::TaskListHeading},
        {"lblTaskWatchList", ConfigText::TaskListLabel},
        {"lblTaskType", ConfigText::TaskTypeLabel},
        {"lblAdd", ConfigText::AddTask},
        {"lblRemove", ConfigText::EditTask},
        {"lblEdit", ConfigText::RemoveTask},
        {"optCustom", ConfigText::CustomDays},
        {"optMonday", ConfigText::Monday},
        {"optTuesday", ConfigText::Tuesday},
        {"optWednesday", ConfigText::Wednesday},
        {"optThursday", ConfigText::Thursday},
        {"optFriday", ConfigText::Friday},
        {"optSaturday", ConfigText::Saturday},
        {"optSunday", ConfigText::Sunday},
        {"optAdvancedSettings", ConfigText::ChooseStartDays},
        {"optIntervall", ConfigText::IntervalHint},
        {"optStartTime", ConfigText::StartTimeHint},
        {"optStopTime", ConfigText::StopTimeHint},
        {"optWorkDays", ConfigText::WorkDays},
        {"optWeekend", ConfigText::Weekend},
        {"optDaily", ConfigText::Daily},
        {"optIsVisible", ConfigText::ShowTaskWhileRunning},
        {"lblServerData", ConfigText::ServerSettingsHeading},
        {"lblMailServer", ConfigText::MailServerLabel},
        {"lblSender", ConfigText::SenderLabel},
        {"lblUserName", ConfigText::MailUserNameLabel},
        {"lblPWD", ConfigText::MailPasswordLabel},
        {"chkSmtpAuth", ConfigText::SmtpAuthentication},
        {"lblMailServerList", ConfigText::MailServerListLabel},
        {"lblAddServer", ConfigText::AddServer},
        {"lblRemoveServer", ConfigText::RemoveServer},
        {"lblRecieverOpt", ConfigText::ReceiverSettingsHeading},
        {"lblReciever", ConfigText::ReceiverLabel},
        {"lblListOfRecievers", ConfigText::ReceiverListLabel},
        {"lblAddReciever", ConfigText::AddReceiver},
        {"lblRemoveReciever", ConfigText::RemoveReceiver},
        {"lblMessageText", ConfigText::MailSettingsHeading},
        {"lblMailSubject", ConfigText::SubjectLabel},
        {"lblMailText", ConfigText::MailTextLabel},
        {"lblAddTaskName", ConfigText::InsertTaskName},
        {"lblLog", ConfigText::LogViewerHeading},
        {"lblDelLog", ConfigText::DeleteLogFile},
        {"lblRefreshLog", ConfigText::RefreshLog},
    };
    // The caption is read through the "text" property, so labels, check boxes and radio buttons
    // share one loop without a cast to each class.
    for (const auto& [name, id] : captions) {
        const QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(found, nullptr) << name;
        // An empty table entry would equal the text of a control that was never given a caption,
        // so the entry itself has to be non-empty before the comparison proves anything.
        ASSERT_FALSE(S(id).isEmpty()) << static_cast<int>(id);
        EXPECT_EQ(found->property("text").toString(), S(id)) << name;
    }
    EXPECT_EQ(S(ConfigText::ServiceOptionsHeading),
              QStringLiteral(" Dienst Optionen"));  // leading blanks are part of the text
    EXPECT_TRUE(control<QLabel>("lblBtnDesc")->text().isEmpty());

    auto* taskType = control<QComboBox>("cmbTaskType");
    // The order counts as well as the wording, because code can select a type by its index: index
    // 3 is "Power off Task".
    const QStringList kinds = {"Standard Task", "Logoff Task", "Reboot Task", "Power off Task",
                               "Remote Reboot Task", "Remote Shutdown Task", "Log Datei senden"};
    // Fatal, so that the loop below does not run over a list of another length and report the same
    // mismatch several times.
    ASSERT_EQ(taskType->count(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) EXPECT_EQ(taskType->itemText(i), kinds[i]);

    const QAbstractItemModel* log = control<QTableView>("grdLog")->model();
    ASSERT_EQ(log->columnCount(), 3);
    QStringList headings;
    for (int column = 0; column < 3; ++column) headings << log->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{"Zeit", "Quelle", "Nachricht"}));

    const std::pair<const char*, const char*> menus[] = {
        {"mnuFileSave", "Einstellungen &Speichern"}, {"mnuFileExit", "B&eenden"},
        {"mnuToolTipSettings", "Tooltips aktivieren"}, {"mnuAutoUpd", "Automatisches Update beim Programmstart"},
        {"mnuServiceAccount", "Dienst Einstellungen"}, {"mnuTaskSettings", "Task Einstellungen"},
        {"mnuMessageSettings", "Nachrichten Einstellungen"}, {"mnuLogSettings", "Log Viewer"},
        {"mnuHelpAbout", "&Info"}, {"mnuUpdate", "Update"},
    };
    for (const auto& [name, text] : menus) EXPECT_EQ(control<QAction>(name)->text(), QString::fromUtf8(text)) << name;
    QStringList titles;
    // Only the top-level entries are read here; the ampersands mark the shortcut letters and are
    // part of the compared text.
    for (QAction* top : window->menuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Einstellungen", "&?"}));

    QStringList keys, tips;
    for (QAction* button : control<QToolBar>("Toolbar1")->actions()) {
        // A separator has no key of its own and is written as "|", so one list checks both the
        // order of the buttons and their grouping.
        keys << (button->isSeparator() ? QStringLiteral("|") : button->data().toString());
        // Separators are left out of the tips: nine toolbar entries, two of them separators, give
        // seven tips.
        if (!button->isSeparator()) tips << button->toolTip();
    }
    EXPECT_EQ(keys, (QStringList{"AddTask", "Message", "Log", "ChangeUsr", "|", "RunNow", "|", "Info", "Update"}));
    // The long fourth-from-last group is avoided by nothing here: the tip of RunNow in a freshly
    // opened window is the sentence that ties it to a running service.
    EXPECT_EQ(tips, (QStringList{"Task Einstellungen", "Nachrichten Einstellungen", "Log Viewer",
                                 "Dienst Einstellungen",
                                 "Jetzt ausführen ist nur möglich, während der plandrel Dienst läuft.", "Info",
                                 "Update"}));
}

TEST_F(WindowTest, PagesShowOneAtATimeWithTheirCaption) {
    open();
    int logLoads = 0;
    // Replaced after open(), so loads made while the window starts are not counted and no log file
    // is needed.
    window->commands().loadLogFile = [&] { ++logLoads; };
    // The page's object name and the name kept in the state are separate fields because they can
    // differ: the message page is the frame frmMailSettings but is remembered as frmMessage.
    struct Case {
        std::function<void()> command;
        const char* page;
        ConfigText caption;
        const char* lastWindow;
    };
    // The pages are reached by menu, by toolbar and by the magnifier. The order matters at the
    // end: the magnifier is clicked while the log page is already showing, so that row also checks
    // that showing it again reads the log again.
    const Case cases[] = {
        {[&] { window->mnuMessageSettings->trigger(); }, "frmMailSettings", ConfigText::MessageSettingsTitle,
         "frmMessage"},
        {[&] { window->mnuLogSettings->trigger(); }, "frmLog", ConfigText::LogViewerTitle, "frmLog"},
        {[&] { window->mnuTaskSettings->trigger(); }, "frmTaskList", ConfigText::TaskSettingsTitle, "frmTaskList"},
        {[&] { window->toolbarButton("Message")->trigger(); }, "frmMailSettings", ConfigText::MessageSettingsTitle,
         "frmMessage"},
        {[&] { window->toolbarButton("AddTask")->trigger(); }, "frmTaskList", ConfigText::TaskSettingsTitle,
         "frmTaskList"},
        {[&] { window->toolbarButton("Log")->trigger(); }, "frmLog", ConfigText::LogViewerTitle, "frmLog"},
        {[&] { QTest::mouseClick(window->panel().picMagnifier, Qt::LeftButton); }, "frmLog", ConfigText::LogViewerTitle,
         "frmLog"},
    };
    for (const Case& c : cases) {
        // Taken per row, so the check looks at the loads of this one command and not at the
        // running total.
        const int loadsBefore = logLoads;
        c.command();
        for (const char* page : {"frmTaskList", "frmMailSettings", "frmLog"}) {
            // isHidden() reports the page's own flag, whereas isVisible() would also be false for
            // the right page if the window were not on screen. Going through all three pages
            // proves that the other two are hidden.
            EXPECT_EQ(!control<QWidget>(page)->isHidden(), QLatin1String(page) == QLatin1String(c.page)) << page;
        }
        EXPECT_EQ(window->windowTitle(), S(c.caption));
        EXPECT_EQ(window->state().LastWindow, QLatin1String(c.lastWindow));
        // The log page reads the log afresh every time it is shown, before it shows.
        EXPECT_EQ(logLoads - loadsBefore, QLatin1String(c.page) == QLatin1String("frmLog") ? 1 : 0);
    }
}

TEST_F(WindowTest, ChangeFlagRaisesItsEventOnceAndSwitchesTheSavePicture) {
    open();
    int raised = 0;
    // Counts the signal itself, since the flag alone could not show whether it was raised once or
    // on every edit.
    QObject::connect(&window->unsavedChanges(), &UnsavedChanges::hasChangedRaised, [&] { ++raised; });
    EXPECT_FALSE(hasChanged());
    EXPECT_EQ(window->panel().ImgBtnSave->pictureName(), QStringLiteral("save_clean"));

    // Two key strokes and a check box make three edits, yet one event is expected: the event
    // belongs to the change from clean to changed, and further edits find the flag already set.
    QTest::keyClicks(control<QLineEdit>("txtTaskName"), "ab");
    control<QCheckBox>("optMonday")->setChecked(true);
    EXPECT_TRUE(hasChanged());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(window->panel().ImgBtnSave->pictureName(), QStringLiteral("save_pending"));
}

TEST_F(WindowTest, EveryEditOfBothPagesIsAnUnsavedChange) {
    open();
    // Each edit has to alter something, because a check box set to the state it already has emits
    // no signal. The lambdas run inside this test, so capturing by reference is sound.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"txtStartParams", [&] { control<QLineEdit>("txtStartParams")->setText("x"); }},
        {"txtMailText", [&] { control<QPlainTextEdit>("txtMailText")->setPlainText("x"); }},
        {"txtPwd", [&] { control<QLineEdit>("txtPwd")->setText("x"); }},
        {"optWeekend", [&] { control<QRadioButton>("optWeekend")->setChecked(true); }},
        {"optStopTime", [&] { control<QCheckBox>("optStopTime")->setChecked(true); }},
        {"chkSmtpAuth", [&] { control<QCheckBox>("chkSmtpAuth")->setChecked(true); }},
        {"cmbTaskType", [&] { control<QComboBox>("cmbTaskType")->setCurrentIndex(3); }},
        {"mnuToolTipSettings", [&] { window->mnuToolTipSettings->trigger(); }},
        {"mnuAutoUpd", [&] { window->mnuAutoUpd->trigger(); }},
    };
    for (const auto& [what, edit] : edits) {
        // Cleared before each edit; otherwise the first edit would leave the flag set and a later
        // control without a connection would go unnoticed.
        window->unsavedChanges().setHasChanged(false);
        edit();
        EXPECT_TRUE(hasChanged()) << what;
    }
}

TEST_F(WindowTest, SettingsMenuSwitchesFollowTheirCheckMarks) {
    open();
    auto* taskType = control<QComboBox>("cmbTaskType");
    // The tip is set while tips are still switched off. Switching them on has to keep it, and
    // switching them off again has to empty it on the widget itself, not just in the state.
    taskType->setToolTip("Hinweis");
    window->mnuToolTipSettings->trigger();
    EXPECT_TRUE(window->state().ToolTipsEnabled);
    EXPECT_TRUE(window->mnuToolTipSettings->isChecked());
    EXPECT_EQ(taskType->toolTip(), QStringLiteral("Hinweis"));
    window->mnuToolTipSettings->trigger();
    EXPECT_FALSE(window->state().ToolTipsEnabled);
    EXPECT_TRUE(taskType->toolTip().isEmpty());

    // trigger() flips the check mark of the entry, and the state has to follow it.
    window->mnuAutoUpd->trigger();
    EXPECT_TRUE(window->state().AutoUpdateEnabled);
    EXPECT_TRUE(window->mnuAutoUpd->isChecked());
}

TEST_F(WindowTest, AboutBoxLeavesTheChangeFlagAsItWas) {
    open();
    // Both starting values are needed: false would reveal an About box that sets the flag, true
    // one that clears it.
    for (bool pending : {false, true}) {
        window->unsavedChanges().setHasChanged(pending);
        window->mnuHelpAbout->trigger();
        window->toolbarButton("Info")->trigger();
        EXPECT_EQ(hasChanged(), pending);
    }
    // Two rounds with one menu call and one toolbar call each make four. The recorder notes the
    // object name of each dialog without running it, so nothing blocks.
    EXPECT_EQ(dialogs.dialogs, (std::vector<QString>(4, QStringLiteral("frmAbout"))));
}

// The licence named in the About box is LICENSE's.
TEST(AboutBox, NamesTheLicenceOfTheLicenseFile) {
    AboutBox box;
    auto* licence = box.findChild<QLabel*>(QStringLiteral("lblLicence"));
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->text(), QStringLiteral("Lizenz: MIT"));
}

TEST_F(WindowTest, ToolbarAndMenuReachTheOtherPagesCommands) {
    open();
    int account = 0, update = 0;
    // Both commands are replaced by counters before anything is triggered, so the test checks only
    // the wiring and neither an account dialog nor an update check is started from here.
    window->commands().showServiceAccount = [&] { ++account; };
    window->commands().checkForUpdate = [&] { ++update; };
    window->toolbarButton("ChangeUsr")->trigger();
    window->mnuServiceAccount->trigger();
    window->toolbarButton("Update")->trigger();
    window->mnuUpdate->trigger();
    // Each command is reached once from the toolbar and once from the menu, so a total of two
    // means that both paths are connected.
    EXPECT_EQ(account, 2);
    EXPECT_EQ(update, 2);
    // Opening these commands is not an edit, so it must not lead to a save question on closing.
    EXPECT_FALSE(hasChanged());
}

TEST_F(WindowTest, ImageButtonsShowTheirPressedPictureWhileHeld) {
    open();
    // The window is shown and each page brought to the front before its buttons are pressed, so
    // the mouse events go to widgets that are on screen.
    window->show();
    // Buttons are grouped by page because showPage() has to come before the presses on that page.
    const std::pair<MainWindow::Page, std::vector<const char*>> pages[] = {
        {MainWindow::Page::Task, {"btnRemoveTask", "btnAddTask", "imgbtnEdit", "imgBtnBrowse"}},
        {MainWindow::Page::Message,
         {"ImgBtnAdd", "ImgBtnRemove", "ImgBtnAddServer", "ImgBtnRemoveServer", "ImgBtnInsertDir"}},
        {MainWindow::Page::Log, {"imgbtnDelLog", "imgbtnRefreshLog"}},
    };
    for (const auto& [page, names] : pages) {
        window->showPage(page);
        for (const char* name : names) {
            auto* button = control<ImageButton>(name);
            // Read before the press, so the expected name is derived from the button itself:
            // "arrow_right" has to become "arrow_right_pressed" and then "arrow_right" again.
            const QString normal = button->pictureName();
            // Press and release are sent separately, since a complete click would leave no moment
            // in which the held picture can be seen.
            QTest::mousePress(button, Qt::LeftButton);
            EXPECT_TRUE(button->showsPressedPicture()) << name;
            EXPECT_EQ(button->pictureName(), normal + QStringLiteral("_pressed")) << name;
            // A release over the button completes a click, so the commands connected to it run
            // here as well, before the picture is checked.
            QTest::mouseRelease(button, Qt::LeftButton);
            EXPECT_EQ(button->pictureName(), normal) << name;
        }
    }
    // The loop only compares names with each other and would accept any picture; these lines pin
    // the actual picture of four of the buttons.
    EXPECT_EQ(control<ImageButton>("btnRemoveTask")->pictureName(), QStringLiteral("arrow_right"));
    EXPECT_EQ(control<ImageButton>("btnAddTask")->pictureName(), QStringLiteral("arrow_left"));
    EXPECT_EQ(control<ImageButton>("ImgBtnInsertDir")->pictureName(), QStringLiteral("arrow_up"));
    EXPECT_EQ(control<ImageButton>("imgbtnRefreshLog")->pictureName(), QStringLiteral("refresh"));
}

TEST_F(WindowTest, KeyboardReachesEveryFieldOfTheTaskPageInReadingOrder) {
    open();
    window->show();
    QStringList order;
    QWidget* start = control<QWidget>("txtTaskName");
    // The focus chain is a ring through the widgets of the window, including those that take no
    // focus, such as labels. The walk collects all their names, and only their relative order is
    // compared later.
    QWidget* at = start;
    // The limit keeps the test finite if the ring does not lead back to the start. Names beyond
    // 200 steps would count as missing.
    for (int guard = 0; guard < 200; ++guard) {
        order << at->objectName();
        at = at->nextInFocusChain();
        if (at == start) break;
    }
    // A selection in reading order, not the complete chain: txtStartMinute, for example, is left
    // out and may stand anywhere without failing the test.
    const QStringList expected = {"txtTaskName", "cmbTaskType", "txtPath", "imgBtnBrowse", "txtStartParams",
                                  "optIsVisible", "optIntervall", "txtIntHour", "txtIntMinute", "txtIntSecond",
                                  "optStartTime", "txtStartHour", "optStopTime", "txtStopHour",
                                  "optAdvancedSettings", "optWorkDays", "optMonday", "optSunday",
                                  "btnRemoveTask", "btnAddTask", "imgbtnEdit", "lstWatchTasks"};
    // Starts at -1 so that txtTaskName passes at index 0. A missing name also yields -1, which is
    // never greater than the last index, so absence fails the same check as a wrong order.
    qsizetype last = -1;
    for (const QString& name : expected) {
        const qsizetype index = order.indexOf(name);
        EXPECT_GT(index, last) << name.toStdString();
        last = index;
    }
}

}  // namespace
}  // namespace plandrel::testing
