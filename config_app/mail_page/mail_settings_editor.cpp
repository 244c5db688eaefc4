/*
 * Carries out the mail page's commands: adding and removing servers and receivers, and putting the
 * task name into the mail text. Adding a server goes through checks and then an asynchronous
 * connection test of one or two attempts, and the entry is stored only once a connection succeeds.
 * The window stays disabled during the test, so the fields still hold the checked values when they
 * are read again. Removal puts the record back into the fields, which makes remove, change and add
 * the way to edit one.
 */
#include "config_app/mail_page/mail_settings_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "common/email_address.h"
#include "common/string_table.h"
#include "config_app/widgets/field_look.h"
#include "config_app/mail_page/repeat_password_dialog.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/mail_page/mail_server_target.h"
#include "config_app/settings/settings_model.h"
#include "config_app/widgets/image_button.h"
#include "config_app/widgets/list_selection.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

// The page, settings and dialogs are kept by reference and must outlive the editor. servers_ is
// the very model lstServerList displays, so a record appended or taken is visible there at once.
MailSettingsEditor::MailSettingsEditor(MailSettingsPage& page, SettingsModel& settings, UserDialogs& dialogs,
                                       std::function<void()> setChangedStatus, MailTestPorts ports, QObject* parent)
    : QObject(parent),
      page_(page),
      settings_(settings),
      dialogs_(dialogs),
      setChangedStatus_(std::move(setChangedStatus)),
      ports_(ports),
      txtMailServer_(page.txtMailServer),
      chkSmtpAuth_(page.chkSmtpAuth),
      lblUserName_(page.lblUserName),
      txtUserName_(page.txtUserName),
      lblPWD_(page.lblPWD),
      txtPwd_(page.txtPwd),
      txtSender_(page.txtSender),
      lstServerList_(page.lstServerList),
      servers_(*page.servers),
      txtNewReciever_(page.txtNewReciever),
      lstListOfRecievers_(page.lstListOfRecievers),
      txtMailText_(page.txtMailText) {
    txtPwd_->setEchoMode(QLineEdit::Password);
    connectControls();
}

void MailSettingsEditor::connectControls() {
    auto onClick = [this](QAbstractButton* button, void (MailSettingsEditor::*command)()) {
        connect(button, &QAbstractButton::clicked, this, command);
    };
    onClick(page_.ImgBtnAddServer, &MailSettingsEditor::AddServer);
    onClick(page_.ImgBtnRemoveServer, &MailSettingsEditor::RemoveServer);
    onClick(page_.ImgBtnAdd, &MailSettingsEditor::AddReceiver);
    onClick(page_.ImgBtnRemove, &MailSettingsEditor::RemoveReceiver);
    onClick(page_.ImgBtnInsertDir, &MailSettingsEditor::InsertTaskName);
    connect(lstServerList_, &QAbstractItemView::doubleClicked, this, &MailSettingsEditor::RemoveServer);
    connect(lstListOfRecievers_, &QListWidget::itemDoubleClicked, this, &MailSettingsEditor::RemoveReceiver);
    connect(chkSmtpAuth_, &QCheckBox::toggled, this, &MailSettingsEditor::ChkSmtpAuthReaction);

    // The entry is read from the fields before endTest enables the window, and it is in the list
    // by the time testFinished is emitted.
    connect(&tester_, &MailServerTester::connected, this, [this] {
        AddTestedMailServer();
        endTest(true);
    });
    connect(&tester_, &MailServerTester::failed, this, [this] {
        // Counted by attempt, not compared by number, so a pair of equal ports ends too.
        if (onFirstPort_) {
            // Cleared before the retry, so a second failure falls through to the message.
            // testRunning_ and the wait cursor stay set between the two attempts.
            onFirstPort_ = false;
            TestMailServer(ports_.second);
            return;
        }
        endTest(false);
        dialogs_.message(page_.window(), ConfigStrings().qtext(ConfigText::MailServerTestFailed), MsgIcon::Error,
                         MsgButtons::Ok);
    });
}

void MailSettingsEditor::ChkSmtpAuthReaction() {
    const bool on = chkSmtpAuth_->isChecked();
    lblUserName_->setEnabled(on);
    lblPWD_->setEnabled(on);
    SetFieldEnabled(txtUserName_, on);
    SetFieldEnabled(txtPwd_, on);
    setChangedStatus_();
}

void MailSettingsEditor::showInfo(ConfigText message) {
    dialogs_.message(page_.window(), ConfigStrings().qtext(message), MsgIcon::Information, MsgButtons::Ok);
}

// AddServer has refused an empty password by now, so closing the dialog with nothing typed counts
// as a mismatch.
bool MailSettingsEditor::repeatedPasswordMatches() {
    RepeatPasswordDialog repeat(page_.window());
    repeat.txtRepeatPwd->clear();
    dialogs_.execDialog(repeat);
    return repeat.txtRepeatPwd->text() == txtPwd_->text();
}

// A check that fails ends the command before anything is stored, with the texts left in place for
// correction. The password is asked for again only after the other checks, so nobody repeats it
// for an entry they would turn down.
void MailSettingsEditor::AddServer() {
    if (testRunning_) return;
    if (txtMailServer_->text().isEmpty()) {
        showInfo(ConfigText::MailServerMissing);
        txtMailServer_->setFocus();
        return;
    }
    if (servers_.rowNamed(txtMailServer_->text())) {
        showInfo(ConfigText::MailServerTaken);
        return;
    }
    if (!IsValidEmailAddress(txtSender_->text().toStdString())) {
        showInfo(ConfigText::SenderInvalid);
        txtSender_->setFocus();
        return;
    }
    if (chkSmtpAuth_->isChecked()) {
        if (txtUserName_->text().isEmpty()) {
            showInfo(ConfigText::SmtpUserNameInvalid);
            txtUserName_->setFocus();
            return;
        }
        if (txtPwd_->text().isEmpty()) {
            showInfo(ConfigText::SmtpPasswordInvalid);
            txtPwd_->setFocus();
            return;
        }
        if (!repeatedPasswordMatches()) {
            showInfo(ConfigText::PasswordsNotEqual);
            return;
        }
    }
    // From here on endTest has to be reached: it restores the cursor, clears testRunning_ and
    // enables the window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    testRunning_ = true;
    const MailServerTarget target = ParseMailServerTarget(txtMailServer_->text());
    // A port in the text means a single attempt: "mail:2525" tries 2525 and a failure ends the
    // test, while plain "mail" tries ports_.first and then ports_.second.
    onFirstPort_ = !target.port.has_value();
    TestMailServer(target.port.value_or(ports_.first));
}

void MailSettingsEditor::TestMailServer(quint16 port) {
    page_.window()->setEnabled(false);
    // The text is parsed again only for the bare host; the port to try was already chosen by the
    // caller.
    tester_.connectTo(ParseMailServerTarget(txtMailServer_->text()).host, port);
}

void MailSettingsEditor::endTest(bool added) {
    // The window comes back before any message, so the box is not a child of a disabled window.
    page_.window()->setEnabled(true);
    // Qt stacks override cursors, so the restore is done only when AddServer has set one.
    if (testRunning_) QApplication::restoreOverrideCursor();
    testRunning_ = false;
    emit testFinished(added);
}

void MailSettingsEditor::AddTestedMailServer() {
    ConfigMailServer entry;
    entry.authentify = chkSmtpAuth_->isChecked();
    // Stored as typed, with a port if one was given, unlike the bare host used for the test.
    entry.serverName = txtMailServer_->text().toStdString();
    // With authentication off, user and password stay empty in the entry, whatever the disabled
    // fields still hold.
    if (entry.authentify) {
        entry.password = txtPwd_->text().toStdString();
        entry.user = txtUserName_->text().toStdString();
    }
    servers_.append(entry);
    // Looked up before the field is cleared below, since its text is the key.
    if (const std::optional<int> row = servers_.rowNamed(txtMailServer_->text()))
        lstServerList_->setCurrentIndex(servers_.index(*row));

    txtUserName_->clear();
    txtPwd_->clear();
    txtMailServer_->clear();
    // If the box was on, this fires toggled, and ChkSmtpAuthReaction disables the user and
    // password fields.
    chkSmtpAuth_->setChecked(false);
    setChangedStatus_();
}

// Serves both the arrow button and a double click in the list. With nothing selected it returns
// without marking a change.
void MailSettingsEditor::RemoveServer() {
    const std::optional<int> row = SelectedRow(lstServerList_);
    if (!row) return;
    const ConfigMailServer removed = servers_.take(*row);
    txtMailServer_->setText(QString::fromStdString(removed.serverName));
    if (removed.authentify) {
        chkSmtpAuth_->setChecked(true);
        txtPwd_->setText(QString::fromStdString(removed.password));
        txtUserName_->setText(QString::fromStdString(removed.user));
    } else {
        chkSmtpAuth_->setChecked(false);
    }
    // The row is the position before the removal; take has already shortened the list.
    SelectAfterRemoval(lstServerList_, *row);
    setChangedStatus_();
}

void MailSettingsEditor::AddReceiver() {
    // Focused first, so the early returns also leave the caret in the field.
    txtNewReciever_->setFocus();
    const QString address = txtNewReciever_->text();
    if (address.isEmpty()) return;
    // A known address is cleared without a message. This comes before the validity check, so an
    // address already stored is not reported as invalid.
    if (settings_.hasReceiver(address.toStdString())) {
        txtNewReciever_->clear();
        return;
    }
    if (!IsValidEmailAddress(address.toStdString())) {
        showInfo(ConfigText::ReceiverInvalid);
        return;
    }
    settings_.appendReceiver(address.toStdString());
    setChangedStatus_();
    txtNewReciever_->clear();
}

void MailSettingsEditor::RemoveReceiver() {
    if (const std::optional<int> row = SelectedRow(lstListOfRecievers_)) {
        // The address goes back into the input field, where it can be corrected and added again.
        txtNewReciever_->setText(QString::fromStdString(settings_.takeReceiver(*row)));
        SelectAfterRemoval(lstListOfRecievers_, *row);
    }
    lstListOfRecievers_->setFocus();
    setChangedStatus_();
}

void MailSettingsEditor::InsertTaskName() {
    QTextCursor caret = txtMailText_->textCursor();
    // textCursor returns a copy. Moving it to the end appends the marker wherever the caret stood
    // and keeps a selection from being replaced; setTextCursor then makes the new position the
    // visible one.
    caret.movePosition(QTextCursor::End);
    caret.insertText(QStringLiteral("<TASKNAME>"));
    txtMailText_->setTextCursor(caret);
    txtMailText_->setFocus();
}

}  // namespace plandrel
