// The message settings page driven through the main window, controls found by name. Test
// connections go to listeners on 127.0.0.1 that the tests open themselves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "config_app/mail_page/mail_page.h"
#include "config_app/mail_page/repeat_password_dialog.h"
#include "config_app/mail_page/mail_settings_editor.h"
#include "loopback_ports.h"
#include "window_fixture.h"
#include "resources/config_text.h"

using namespace std::chrono_literals;

namespace plandrel::testing {
namespace {

// Types `typed` into the repeat-password window before it is closed.
class RepeatPwdDialogs : public RecordingDialogs {
public:
    // Fills the repeat box only when the dialog is a RepeatPasswordDialog; other dialogs pass
    // through untouched. The text has to be set before the base call, because the page compares
    // the two passwords once that call has returned.
    int execDialog(QDialog& dialog) override {
        if (auto* repeat = qobject_cast<RepeatPasswordDialog*>(&dialog)) repeat->txtRepeatPwd->setText(typed);
        return RecordingDialogs::execDialog(dialog);
    }
    // Empty unless a test sets it, which stands for a user who closes the window without typing.
    // Set it before the click that opens the window.
    QString typed;
};

// Builds its own window on repeatDialogs, so messages and dialogs of this window are recorded
// there. Tests here must read repeatDialogs, not the recorder inherited from WindowTest.
class MailPage : public WindowTest {
protected:
    // Brings the window to the message page and waits until it is active, since hasFocus() is true
    // only inside an active window. The ASSERTs stop a test early rather than let it go on with a
    // null editor.
    void SetUp() override {
        window = std::make_unique<MainWindow>(dir(), repeatDialogs);
        window->startUp();
        window->showMessagePage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        editor = window->findChild<MailSettingsEditor*>();
        ASSERT_NE(editor, nullptr);
        // The time-out counts per attempt: two silent ports take about 2 x 1500 ms = 3 s, well
        // inside the 30 s that the tests wait for an answer.
        editor->tester().setAttemptTimeout(1500ms);
        // Start from a clean flag, so that a later hasChanged() can be put down to what the test
        // itself did.
        window->unsavedChanges().setHasChanged(false);
        repeatDialogs.asked.clear();  // start-up's own message about the missing config.xml
    }

    void click(const char* button) { QTest::mouseClick(control<QToolButton>(button), Qt::LeftButton); }
    // QLineEdit::setText also works on a disabled box, so tests can put a login into the fields
    // while chkSmtpAuth is off.
    void setText(const char* field, const QString& text) { control<QLineEdit>(field)->setText(text); }
    QString text(const char* field) { return control<QLineEdit>(field)->text(); }
    // Reads the shown text through the view's model, which works alike for the server list's
    // QListView and the receivers' QListWidget.
    QStringList lines(const char* list) {
        QStringList result;
        const QAbstractItemModel* model = control<QAbstractItemView>(list)->model();
        for (int i = 0; i < model->rowCount(); ++i) result << model->index(i, 0).data().toString();
        return result;
    }
    // Message texts in the order they were asked; comparing the whole list also proves that no
    // further message appeared.
    QStringList askedTexts() const {
        QStringList result;
        for (const auto& m : repeatDialogs.asked) result << m.text;
        return result;
    }
    // The records behind the list, logins included. Tests compare them with lines() to see that
    // display and data agree.
    const std::vector<ConfigMailServer>& servers() { return window->mailPage().servers->records(); }
    // Appends straight to the model, without the field checks, the repeat window or a test
    // connection, so a test can start from a filled list.
    void listServer(const ConfigMailServer& server) { window->mailPage().servers->append(server); }
    QListView* serverList() { return control<QListView>("lstServerList"); }

    // Clicks "Server hinzufügen" and waits for the test connection's answer (bounded).
    bool addServerAndWait() {
        // The spy has to exist before the click, or an answer that comes early would be missed.
        QSignalSpy finished(editor, &MailSettingsEditor::testFinished);
        click("ImgBtnAddServer");
        // No running test means that one of the field checks stopped the click. The caller gets
        // false here, after a failed test and after no answer alike, so tests expecting false also
        // look at the message.
        if (!editor->testRunning()) return false;
        // wait() reacts only to signals emitted from now on; with the answer already recorded it
        // would sit out the full 30 seconds.
        if (finished.isEmpty()) finished.wait(30000);
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    // Fills just enough to pass the checks while authentication is off; the login boxes and the
    // check box stay as they are.
    void fillValidServer(const QString& server) {
        setText("txtMailServer", server);
        setText("txtSender", "zorbex@example.de");
    }

    RepeatPwdDialogs repeatDialogs;
    // Belongs to the window and is looked up again in SetUp for each test; it must not be used
    // after the window is gone.
    MailSettingsEditor* editor = nullptr;
};

// One row of input for the add button and the one message expected from it. Fields behind the
// failing one may be wrong too, which is how the rows pin down the order of the checks.
struct AddCheckCase {
    const char* name;
    const char* server;
    const char* sender;
    bool auth;
    const char* user;
    const char* pwd;
    const char* repeated;
    ConfigText message;
    const char* focus;  // nullptr: no focus rule
};

// Joins the window fixture with the table, so each row runs as a test of its own with a fresh
// window.
class AddServerChecks : public MailPage, public ::testing::WithParamInterface<AddCheckCase> {};

TEST_P(AddServerChecks, FirstFailingCheckShowsItsMessageAndAddsNothing) {
    const AddCheckCase& c = GetParam();
    // One server is listed in every row: it gives the "listed server" row its collision and lets
    // the others show that the list stays unchanged.
    listServer({"listed.example.de", false, "", ""});
    setText("txtMailServer", c.server);
    setText("txtSender", c.sender);
    control<QCheckBox>("chkSmtpAuth")->setChecked(c.auth);
    setText("txtUserName", c.user);
    setText("txtPwd", c.pwd);
    // Must be in place before the click, because the repeat window opens and closes within it.
    repeatDialogs.typed = c.repeated;

    click("ImgBtnAddServer");

    EXPECT_FALSE(editor->testRunning()) << c.name;
    // Exactly one message, even when several fields are wrong: checking stops at the first
    // failure. ASSERT, because asked[0] is read next.
    ASSERT_EQ(repeatDialogs.asked.size(), 1u) << c.name;
    EXPECT_EQ(repeatDialogs.asked[0].text, S(c.message)) << c.name;
    EXPECT_EQ(repeatDialogs.asked[0].icon, MsgIcon::Information);
    if (c.focus) {
        EXPECT_TRUE(control<QWidget>(c.focus)->hasFocus()) << c.name;
    }
    // List and records are checked separately, so an entry added to only one of them would be
    // noticed.
    EXPECT_EQ(lines("lstServerList"), QStringList{"listed.example.de"});
    EXPECT_EQ(servers().size(), 1u);
    EXPECT_EQ(text("txtMailServer"), c.server) << "the fields stay for correcting";
}

INSTANTIATE_TEST_SUITE_P(
    InOrder, AddServerChecks,
    ::testing::Values(
        AddCheckCase{"no server", "", "bad", true, "", "", "", ConfigText::MailServerMissing, "txtMailServer"},
        AddCheckCase{"listed server", "listed.example.de", "bad", true, "", "", "", ConfigText::MailServerTaken,
                     nullptr},
        AddCheckCase{"bad sender", "new.example.de", "a@bc.d", true, "", "", "", ConfigText::SenderInvalid,
                     "txtSender"},
        AddCheckCase{"no user", "new.example.de", "a@b.cd", true, "", "", "", ConfigText::SmtpUserNameInvalid,
                     "txtUserName"},
        AddCheckCase{"no password", "new.example.de", "a@b.cd", true, "u", "", "", ConfigText::SmtpPasswordInvalid,
                     "txtPwd"},
        AddCheckCase{"repeat window closed empty", "new.example.de", "a@b.cd", true, "u", "geheim", "",
                     ConfigText::PasswordsNotEqual, nullptr},
        AddCheckCase{"repeat differs", "new.example.de", "a@b.cd", true, "u", "geheim", "Geheim",
                     ConfigText::PasswordsNotEqual, nullptr}),
    [](const auto& info) {
        // gtest takes only letters, digits and underscores in a test name, so "no server" becomes
        // "no_server". Names must still differ after the replacement, or gtest rejects the suite.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Nothing is typed into the repeat window, so the password "geheim" meets an empty repetition. The
// mismatch message shows that the window does not come up filled with the first password.
TEST_F(MailPage, RepeatWindowIsShownEmptyForAnAuthenticatedServer) {
    fillValidServer("127.0.0.1");
    control<QCheckBox>("chkSmtpAuth")->setChecked(true);
    setText("txtUserName", "u");
    setText("txtPwd", "geheim");
    click("ImgBtnAddServer");
    EXPECT_EQ(repeatDialogs.dialogs, std::vector<QString>{"frmRepeatPwd"});
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::PasswordsNotEqual)});
}

TEST_F(MailPage, ServerAcceptingTheFirstPortIsAddedWithItsLogin) {
    test::OpenPort first;
    // Only the first port accepts, so success here does not depend on the second.
    editor->setTestPorts({first.port(), test::ClosedPort()});
    fillValidServer("127.0.0.1");
    control<QCheckBox>("chkSmtpAuth")->setChecked(true);
    setText("txtUserName", "versand");
    setText("txtPwd", "geheim");
    repeatDialogs.typed = "geheim";

    // Done by hand instead of with addServerAndWait(), because the state between the click and the
    // answer is checked too. That state lasts only until wait() runs the event loop.
    QSignalSpy finished(editor, &MailSettingsEditor::testFinished);
    click("ImgBtnAddServer");
    ASSERT_TRUE(editor->testRunning());
    EXPECT_FALSE(window->isEnabled()) << "no input while the test runs";
    // Qt returns null when no override cursor is set; stop here before the shape is read.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    if (finished.isEmpty()) finished.wait(30000);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().first().toBool());

    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(askedTexts().isEmpty());
    EXPECT_EQ(lines("lstServerList"), QStringList{"127.0.0.1"});
    ASSERT_EQ(servers().size(), 1u);
    // Comparing whole records covers the login as well, which the visible list does not show.
    EXPECT_EQ(servers()[0], (ConfigMailServer{"127.0.0.1", true, "versand", "geheim"}));
    EXPECT_EQ(serverList()->currentIndex().row(), 0);
    // After a successful add the fields are ready for the next server: texts emptied,
    // authentication off and, with it, the user name box disabled.
    EXPECT_TRUE(text("txtMailServer").isEmpty());
    EXPECT_TRUE(text("txtUserName").isEmpty());
    EXPECT_TRUE(text("txtPwd").isEmpty());
    EXPECT_FALSE(control<QCheckBox>("chkSmtpAuth")->isChecked());
    EXPECT_FALSE(control<QLineEdit>("txtUserName")->isEnabled());
    EXPECT_TRUE(hasChanged());
    // The listener itself confirms that a real connection arrived, rather than the page merely
    // reporting one.
    EXPECT_GE(first.acceptedCount(), 1);
}

// The refused first port must lead on to the second. The user name is typed while authentication
// is off, so it must not reach the record: "stays out" ends up as an empty string.
TEST_F(MailPage, ClosedFirstPortAndOpenSecondPortAddsTheServerWithoutLogin) {
    test::OpenPort second;
    editor->setTestPorts({test::ClosedPort(), second.port()});
    fillValidServer("127.0.0.1");
    setText("txtUserName", "stays out");
    EXPECT_TRUE(addServerAndWait());
    ASSERT_EQ(servers().size(), 1u);
    EXPECT_EQ(servers()[0], (ConfigMailServer{"127.0.0.1", false, "", ""}));
    EXPECT_TRUE(askedTexts().isEmpty());
}

TEST_F(MailPage, BothPortsClosedGives375AndKeepsTheFields) {
    editor->setTestPorts({test::ClosedPort(), test::ClosedPort()});
    fillValidServer("127.0.0.1");
    EXPECT_FALSE(addServerAndWait());
    // Two refused ports still make one message: the result is reported for the server, not for
    // each port.
    ASSERT_EQ(repeatDialogs.asked.size(), 1u);
    EXPECT_EQ(repeatDialogs.asked[0].text, S(ConfigText::MailServerTestFailed));
    EXPECT_EQ(repeatDialogs.asked[0].icon, MsgIcon::Error);
    EXPECT_TRUE(servers().empty());
    EXPECT_TRUE(lines("lstServerList").isEmpty());
    EXPECT_EQ(text("txtMailServer"), "127.0.0.1");
    // The failure path has to undo the lock and the wait cursor just as the success path does, or
    // the user would be left with a window that takes no input.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MailPage, HostThatNeverAnswersEndsWith375AfterTheTimeOut) {
    test::SilentPort first;
    test::SilentPort second;
    // Two silent ports at 300 ms each take about 600 ms. The lower bound of 550 leaves some room
    // for coarse timers, yet is far above the 300 ms that a single attempt would need.
    editor->tester().setAttemptTimeout(300ms);
    editor->setTestPorts({first.port(), second.port()});
    fillValidServer("127.0.0.1");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(addServerAndWait());
    EXPECT_GE(clock.elapsed(), 550) << "both ports were tried";
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::MailServerTestFailed)});
    EXPECT_TRUE(window->isEnabled());
}

// Equal ports must not confuse the step from the first attempt to the second. addServerAndWait()
// also gives false when no answer comes at all, so it is the single failure message that proves
// the sequence came to its end.
TEST_F(MailPage, SamePortTwiceIsTriedTwiceOnly) {
    const quint16 closed = test::ClosedPort();
    editor->setTestPorts({closed, closed});
    fillValidServer("127.0.0.1");
    EXPECT_FALSE(addServerAndWait());
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::MailServerTestFailed)});
}

TEST_F(MailPage, HostWithPortIsTestedOnThatPortOnly) {
    test::OpenPort own;
    // Both usual ports refuse, so only the port written behind the host can make this succeed.
    editor->setTestPorts({test::ClosedPort(), test::ClosedPort()});
    const QString server = QStringLiteral("127.0.0.1:%1").arg(own.port());
    fillValidServer(server);
    EXPECT_TRUE(addServerAndWait());
    // The entry keeps the text as typed, port included.
    EXPECT_EQ(lines("lstServerList"), QStringList{server});

    // Now the other way round: the usual ports would accept, and the explicit one refuses.
    test::OpenPort usual;
    editor->setTestPorts({usual.port(), usual.port()});
    fillValidServer(QStringLiteral("127.0.0.1:%1").arg(test::ClosedPort()));
    EXPECT_FALSE(addServerAndWait()) << "an explicit port is not replaced by the usual pair";
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::MailServerTestFailed)});
}

TEST_F(MailPage, RemovingTheOnlyServerEmptiesListAndArrayAndFillsTheFields) {
    listServer({"mail.example.de", true, "versand", "geheim"});
    // Nothing is current in the list yet, so this click must leave the record alone.
    click("ImgBtnRemoveServer");
    EXPECT_EQ(servers().size(), 1u) << "nothing selected: nothing happens";

    serverList()->setCurrentIndex(serverList()->model()->index(0, 0));
    click("ImgBtnRemoveServer");
    EXPECT_TRUE(lines("lstServerList").isEmpty());
    EXPECT_TRUE(servers().empty());
    // Removing moves the record back into the fields for editing. Its authentication flag is
    // restored too, which enables the password box again.
    EXPECT_EQ(text("txtMailServer"), "mail.example.de");
    EXPECT_TRUE(control<QCheckBox>("chkSmtpAuth")->isChecked());
    EXPECT_TRUE(control<QLineEdit>("txtPwd")->isEnabled());
    EXPECT_EQ(text("txtUserName"), "versand");
    EXPECT_EQ(text("txtPwd"), "geheim");
    EXPECT_TRUE(hasChanged());
}

TEST_F(MailPage, RemovingAMiddleServerKeepsListAndArrayParallel) {
    QListView* list = serverList();
    for (const char* name : {"a.example.de", "b.example.de", "c.example.de"}) listServer({name, false, "", ""});
    // visualRect() is in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the list.
    const QPoint middle = list->visualRect(list->model()->index(1, 0)).center();
    // The single click makes row 1 current; the double click then removes it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(lines("lstServerList"), (QStringList{"a.example.de", "c.example.de"}));
    ASSERT_EQ(servers().size(), 2u);
    EXPECT_EQ(servers()[1].serverName, "c.example.de");
    // The row number stays at 1, which now belongs to "c.example.de", the entry that moved up.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(text("txtMailServer"), "b.example.de");
    EXPECT_FALSE(control<QCheckBox>("chkSmtpAuth")->isChecked());
}

TEST_F(MailPage, ReceiversAreAddedOnceAndCheckedAndComeBackForEditing) {
    setText("txtNewReciever", "admin@example.de");
    click("ImgBtnAdd");
    EXPECT_EQ(lines("lstListOfRecievers"), QStringList{"admin@example.de"});
    EXPECT_TRUE(text("txtNewReciever").isEmpty());
    EXPECT_TRUE(hasChanged());

    setText("txtNewReciever", "admin@example.de");
    click("ImgBtnAdd");
    EXPECT_TRUE(text("txtNewReciever").isEmpty()) << "a duplicate silently empties the box";
    EXPECT_EQ(lines("lstListOfRecievers"), QStringList{"admin@example.de"});
    EXPECT_TRUE(repeatDialogs.asked.empty());

    // The umlaut makes the address invalid. Unlike a duplicate, it brings a message and stays in
    // the box for correcting.
    setText("txtNewReciever", "m\u00fcller@example.de");
    click("ImgBtnAdd");
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::ReceiverInvalid)});
    EXPECT_EQ(text("txtNewReciever"), "m\u00fcller@example.de");

    // Empty the box first, so that the address found there afterwards can only have come from the
    // removed entry.
    setText("txtNewReciever", "");
    auto* list = control<QListWidget>("lstListOfRecievers");
    list->setCurrentRow(0);
    click("ImgBtnRemove");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(text("txtNewReciever"), "admin@example.de");
    EXPECT_TRUE(list->hasFocus());
}

TEST_F(MailPage, InsertTaskNameAppendsThePlaceholderWithTheCaretAfterIt) {
    auto* mailText = control<QPlainTextEdit>("txtMailText");
    mailText->setPlainText("Fehler in ");
    QTextCursor start = mailText->textCursor();
    // The caret is put at the very start to show that the placeholder goes to the end of the text
    // and not to the caret. "Fehler in " and "<TASKNAME>" have 10 characters each, so the caret
    // must finish at 20.
    start.setPosition(0);
    mailText->setTextCursor(start);
    click("ImgBtnInsertDir");
    EXPECT_EQ(mailText->toPlainText(), "Fehler in <TASKNAME>");
    EXPECT_EQ(mailText->textCursor().position(), mailText->toPlainText().size());
    EXPECT_TRUE(hasChanged());
}

// SetUp cleared the change flag, so ticking the box alone has to set it. Unticking must disable
// both login boxes again.
TEST_F(MailPage, SmtpAuthSwitchesTheLoginBoxesAndMarksAChange) {
    auto* auth = control<QCheckBox>("chkSmtpAuth");
    auth->setChecked(true);
    EXPECT_TRUE(control<QLineEdit>("txtUserName")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("txtPwd")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("txtPwd")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(hasChanged());
    auth->setChecked(false);
    EXPECT_FALSE(control<QLineEdit>("txtUserName")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("txtPwd")->isEnabled());
}

}  // namespace
}  // namespace plandrel::testing
