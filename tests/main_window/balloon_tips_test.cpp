// Hover tracking, balloon tips and the button description.
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "config_app/hover_tips/balloon_widget.h"
#include "config_app/hover_tips/hover_tracker.h"
#include "config_app/hover_tips/hover_tips.h"
#include "config_app/widgets/image_button.h"
#include "config_app/widgets/mouse_pointer.h"
#include "config_app/service_panel/panel_background.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/hover_tips/tip_table.h"
#include "config_app/hover_tips/tip_text.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

// Sends the event directly, without moving the real pointer. sendEvent() returns after the
// handlers have run, so tests can check the result on the next line.
void PointerEnters(QWidget* control) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(control->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(control, &enter);
}

// Counterpart of PointerEnters(). Entering another control does not send this by itself; a test
// has to leave the old one explicitly.
void PointerLeaves(QWidget* control) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
}

// The marker is a backslash followed by an n, two characters in the table. A text without it is
// returned unchanged, outer blanks included. With it, each piece is trimmed and ends in a line
// break: "  eins\\n   zwei\\n" splits into "eins", "zwei" and an empty piece, hence the two breaks
// at the end.
TEST(LoadTipText, MarkersBecomeLineBreaksAfterEveryPiece) {
    const std::pair<const char*, const char*> cases[] = {
        {"Geben Sie dem Task hier einen beliebigen Namen", "Geben Sie dem Task hier einen beliebigen Namen"},
        {"  kein Marker  ", "  kein Marker  "},
        {"Hier können Sie dem Task optional\\n noch zusätzliche Startparameter übergeben",
         "Hier können Sie dem Task optional\r\nnoch zusätzliche Startparameter übergeben\r\n"},
        {"  eins\\n   zwei\\n", "eins\r\nzwei\r\n\r\n"},
        {"neu\\n(Dienst)", "neu\r\n(Dienst)\r\n"},
    };
    for (const auto& [table, tip] : cases) EXPECT_EQ(LoadTipText(QString::fromUtf8(table)), QString::fromUtf8(tip)) << table;
    // The overload taking an id has to give the same result for a text from the string table.
    EXPECT_EQ(LoadTipText(ConfigText::ShowTaskWhileRunningTip),
              QString::fromUtf8("Diese Option aktivieren,\r\nfalls der Task auf dem Bildschirm zu sehen "
                                "sein soll,\r\nwährend er ausgeführt wird\r\n"));
}

TEST(TipTable, TextsOfTheTaskTypeDependentControlsFollowTheKind) {
    struct Case {
        const char* control;
        // Index of the selected task kind; -1 means that none is selected.
        int position;
        // nullopt: the control has no balloon for this kind.
        std::optional<TipIds> tip;
    };
    const Case cases[] = {
        {"cmbTaskType", -1, std::nullopt},
        {"cmbTaskType", 0, TipIds{ConfigText::TaskTypeLabel, ConfigText::StandardTaskTip}},
        {"cmbTaskType", 4, TipIds{ConfigText::TaskTypeLabel, ConfigText::RemoteRebootTaskTip}},
        {"cmbTaskType", 6, TipIds{ConfigText::TaskTypeLabel, ConfigText::SendLogFileTaskTip}},
        {"txtPath", 0, TipIds{ConfigText::PathLabel, ConfigText::PathTip}},
        {"txtPath", 1, std::nullopt},
        {"txtPath", 3, std::nullopt},
        {"txtPath", 5, TipIds{ConfigText::ChooseComputerLabel, ConfigText::ComputerTip}},
        {"txtPath", 6, TipIds{ConfigText::SendToLabel, ConfigText::SendToTip}},
        {"imgBtnBrowse", 0, TipIds{ConfigText::PathLabel, ConfigText::BrowseExecutablesTip}},
        {"imgBtnBrowse", 4, TipIds{ConfigText::ChooseComputerLabel, ConfigText::BrowseComputersTip}},
        {"imgBtnBrowse", 6, std::nullopt},
        {"grdMiniLog", 3, TipIds{ConfigText::LogEventsHeading, ConfigText::LastLogEntry}},
        {"lblTaskName", 0, std::nullopt},
    };
    // The position matters only for some controls: txtPath has a tip at 0, 5 and 6 but none at 1
    // and 3.
    for (const Case& c : cases) EXPECT_EQ(MainWindowTip(c.control, c.position), c.tip) << c.control << " " << c.position;
    EXPECT_EQ(ServiceAccountTip("optLocalSys"), (TipIds{ConfigText::LocalAccount, ConfigText::LocalAccountTip}));
}

// Walks the table's own list of controls, so a new control is covered without a change here.
// Combinations without a tip are skipped.
TEST(TipTable, EveryTipTextExistsInTheStringTable) {
    for (const QString& name : MainWindowTipControls()) {
        // From no selection (-1) to the last kind tested here (6); a further task kind needs a
        // higher limit.
        for (int position = -1; position <= 6; ++position) {
            if (auto tip = MainWindowTip(name, position)) {
                EXPECT_TRUE(ConfigStrings().find(tip->title).has_value()) << static_cast<int>(tip->title);
                EXPECT_TRUE(ConfigStrings().find(tip->text).has_value()) << static_cast<int>(tip->text);
            }
        }
    }
}

TEST(TrackMouse, ReportsOneOverAndOneOutPerPass) {
    QWidget control;
    HoverTracker tracker;
    QSignalSpy over(&tracker, &HoverTracker::mouseOver);
    QSignalSpy out(&tracker, &HoverTracker::mouseOut);
    tracker.setTrackObject(&control);
    control.show();
    PointerEnters(&control);
    // A second enter without a leave in between, and likewise the second leave below, must not be
    // reported again.
    PointerEnters(&control);
    PointerLeaves(&control);
    PointerLeaves(&control);
    EXPECT_EQ(over.count(), 1);
    EXPECT_EQ(out.count(), 1);

    PointerEnters(&control);
    control.hide();  // a control that disappears under the pointer is left as well
    EXPECT_EQ(out.count(), 2);

    // Detaching ends the reports: the enter below leaves the count at 2, one from the first pass
    // and one from before the hide.
    tracker.setTrackObject(nullptr);
    control.show();
    PointerEnters(&control);
    EXPECT_EQ(over.count(), 2);
}

TEST(TrackMouse, LetsGoOfAControlThatIsAlreadyGone) {
    HoverTracker tracker;
    {
        // Destroyed at the end of this block, while the tracker is still pointing at it.
        QWidget control;
        tracker.setTrackObject(&control);
    }
    EXPECT_EQ(tracker.trackObject(), nullptr);
    // Detaching afterwards must not reach for the destroyed widget.
    tracker.setTrackObject(nullptr);
}

// Modes 1 and 2 set an override cursor, 0 and 3 take it away, and a number outside the four is
// refused with false. Qt stacks override cursors, so the null checks after 0 and 3 also show that
// none was left behind.
TEST(MousePointer, KnowsFourModes) {
    EXPECT_TRUE(SetMousePointerMode(1));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(SetMousePointerMode(0));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(SetMousePointerMode(2));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_TRUE(SetMousePointerMode(3));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(SetMousePointerMode(4));
}

class BalloonTest : public WindowTest {
protected:
    // The window must be active, since no balloon appears otherwise, and tips are switched on here
    // so that the tests do not depend on the setting the window starts with.
    void SetUp() override {
        open();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->setToolTips(true);
    }
    HoverTips& tips() { return window->hoverTips(); }
    BalloonWidget& balloon() { return tips().balloon(); }
};

// The balloon's text has plain line feeds and no break at the end, unlike the result of
// LoadTipText(), which uses CR LF after each piece.
TEST_F(BalloonTest, HoverShowsTheControlsBalloonAndLeavingClosesIt) {
    PointerEnters(control<QLineEdit>("txtStartParams"));
    ASSERT_TRUE(tips().BalloonShown());
    EXPECT_TRUE(balloon().isVisible());
    EXPECT_EQ(balloon().title(), QStringLiteral("Start Parameter:"));
    EXPECT_EQ(balloon().text(), QString::fromUtf8("Hier können Sie dem Task optional\nnoch zusätzliche Startparameter übergeben"));
    PointerLeaves(control<QLineEdit>("txtStartParams"));
    EXPECT_FALSE(tips().BalloonShown());
    EXPECT_FALSE(balloon().isVisible());
}

TEST_F(BalloonTest, TitlesLoseTheirBlanks) {
    PointerEnters(control<QWidget>("grdMiniLog"));
    EXPECT_EQ(balloon().title(), QStringLiteral("Log Events"));  // " Log Events" in the table
}

TEST_F(BalloonTest, TipsOffShowNothingButLeavingStillClosesABalloon) {
    PointerEnters(control<QLineEdit>("txtTaskName"));
    ASSERT_TRUE(tips().BalloonShown());
    // Switched off while a balloon is open: the leave that follows must still close it, or it
    // would stay on the screen.
    window->setToolTips(false);
    PointerLeaves(control<QLineEdit>("txtTaskName"));
    EXPECT_FALSE(balloon().isVisible());
    PointerEnters(control<QLineEdit>("txtMailSubject"));
    EXPECT_FALSE(tips().BalloonShown());
    EXPECT_FALSE(balloon().isVisible());
}

TEST_F(BalloonTest, MovingDirectlyToAnotherControlSwapsTheBalloon) {
    window->showMessagePage();
    auto* server = control<QLineEdit>("txtMailServer");
    auto* sender = control<QLineEdit>("txtSender");
    PointerEnters(server);
    // Kept to tell the two balloons apart; the second one has to come with an id of its own.
    const int first = tips().BalloonId();
    // The leave comes before the enter, the order in which Qt reports a move between two controls.
    PointerLeaves(server);
    PointerEnters(sender);
    EXPECT_TRUE(tips().BalloonShown());
    EXPECT_NE(tips().BalloonId(), first);
    EXPECT_EQ(balloon().title(), QStringLiteral("Absender:"));
}

TEST_F(BalloonTest, OnlyOneBalloonWhileOneIsShown) {
    PointerEnters(control<QLineEdit>("txtTaskName"));
    const int shown = tips().BalloonId();
    // Asks for a second balloon directly, without a leave. The call must be ignored, so id and
    // title stay those of the first.
    tips().ShowBalloonTip(ConfigText::StartParametersLabel, ConfigText::StartParametersTip,
                          control<QLineEdit>("txtStartParams"));
    EXPECT_EQ(tips().BalloonId(), shown);
    EXPECT_EQ(balloon().title(), QStringLiteral("Task Name:"));
}

TEST_F(BalloonTest, PathBalloonDependsOnTheTaskKind) {
    auto* kind = control<QComboBox>("cmbTaskType");
    auto* path = control<QLineEdit>("txtPath");
    kind->setCurrentIndex(1);
    PointerEnters(path);
    EXPECT_FALSE(tips().BalloonShown());
    // Needed before the next enter: a tracker reports only one entry per pass, so without the
    // leave the new kind would not be looked up.
    PointerLeaves(path);
    kind->setCurrentIndex(6);
    PointerEnters(path);
    ASSERT_TRUE(tips().BalloonShown());
    EXPECT_EQ(balloon().title(), QStringLiteral("Senden an (E-Mail):"));
}

TEST_F(BalloonTest, ClosingTheBalloonItselfIsReported) {
    PointerEnters(control<QLineEdit>("txtTaskName"));
    // No leave is sent, so the balloon's own closing has to reset BalloonShown().
    QTest::mouseClick(&balloon(), Qt::LeftButton);
    EXPECT_FALSE(tips().BalloonShown());
}

TEST_F(BalloonTest, NoBalloonForAWindowThatIsNotActive) {
    QWidget other;
    other.show();
    other.activateWindow();
    // Wait until the other window has really taken over; before that the fixture's window might
    // still count as active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    PointerEnters(control<QLineEdit>("txtTaskName"));
    EXPECT_FALSE(tips().BalloonShown());
}

TEST_F(BalloonTest, ButtonsDescribeThemselvesAndPassiveAreasClearTheDescription) {
    ServicePanelView& panel = window->panel();
    const std::pair<QWidget*, ConfigText> buttons[] = {{panel.ImgBtnStartService, ConfigText::StartService},
                                                       {panel.ImgBtnStopService, ConfigText::StopService},
                                                       {panel.ImgBtnSave, ConfigText::SaveChanges}};
    for (const auto& [button, id] : buttons) {
        PointerEnters(button);
        EXPECT_EQ(panel.lblBtnDesc->text(), S(id));
        PointerLeaves(button);
        EXPECT_EQ(panel.lblBtnDesc->text(), S(id));  // leaving a button keeps its description
    }
    // A move over the panel's status text clears it; a move over the save button does not.
    QMouseEvent overButton(QEvent::MouseMove, panel.ImgBtnSave->geometry().center(),
                           panel.ImgBtnSave->mapToGlobal(QPoint(4, 4)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The move goes to the background and not to the button. Its position comes from geometry(),
    // which is relative to the parent, and from that the background tells whether the pointer is
    // over a button or over passive text.
    QApplication::sendEvent(panel.ImgServiceStateBack, &overButton);
    EXPECT_EQ(panel.lblBtnDesc->text(), S(ConfigText::SaveChanges));
    QMouseEvent overText(QEvent::MouseMove, panel.lblServiceState->geometry().center(),
                         panel.lblServiceState->mapToGlobal(QPoint(4, 4)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel.ImgServiceStateBack, &overText);
    EXPECT_TRUE(panel.lblBtnDesc->text().isEmpty());

    // Captions and day boxes keep their moves from the background: entering one clears too.
    for (const char* passive : {"lblTaskName", "optMonday"}) {
        // Leave first, so that the next enter counts as a new pass: in the second round the button
        // is still marked as entered from the first. The ASSERT makes sure there is a description
        // to clear.
        PointerLeaves(panel.ImgBtnSave);
        PointerEnters(panel.ImgBtnSave);
        ASSERT_EQ(panel.lblBtnDesc->text(), S(ConfigText::SaveChanges));
        PointerEnters(control<QWidget>(passive));
        EXPECT_TRUE(panel.lblBtnDesc->text().isEmpty()) << passive;
    }
}

TEST_F(BalloonTest, ClosingTheWindowDetachesEveryTracker) {
    auto* name = control<QLineEdit>("txtTaskName");
    window->close();
    EXPECT_FALSE(tips().isTracking());
    // Shown and active again, so the missing balloon can only be due to the detached trackers;
    // showing the window does not attach them again.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    PointerEnters(name);
    EXPECT_FALSE(tips().BalloonShown());
}

TEST_F(BalloonTest, ACancelledCloseKeepsTheTips) {
    control<QLineEdit>("txtMailSubject")->setText("Fehler");  // unsaved: the close asks 165
    // The prepared answer to the question about unsaved changes. Cancel makes close() return
    // false, and the trackers may be detached only once a close really goes through.
    dialogs.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(tips().isTracking());
    PointerEnters(control<QLineEdit>("txtTaskName"));
    EXPECT_TRUE(tips().BalloonShown());
}

}  // namespace
}  // namespace plandrel::testing
