/*
 * Builds the mail settings form: it creates the controls, arranges them in three titled sections
 * and hands them out as public members, without reacting to input itself. The constructor first
 * creates the widgets and then places them in grids, so the layout can be rearranged without
 * touching the keyboard order. Servers and receivers share the upper part, and the mail text takes
 * the lower. The server list shows a model passed in from outside, whereas the receiver list is a
 * QListWidget holding its own items.
 */
#include "config_app/mail_page/mail_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "config_app/widgets/image_button.h"
#include "config_app/widgets/ui_builders.h"

namespace plandrel {

namespace {

// Puts one or two buttons on a line, each followed by its caption. With a null second button
// secondLabel is not touched and may be null too; otherwise both are needed. The buddy link lets a
// mnemonic in the caption reach the button.
QHBoxLayout* CommandRow(ImageButton* first, QLabel* firstLabel, ImageButton* second, QLabel* secondLabel) {
    auto* row = new QHBoxLayout;
    row->addWidget(first);
    row->addWidget(firstLabel);
    firstLabel->setBuddy(first);
    if (second) {
        row->addSpacing(12);
        row->addWidget(second);
        row->addWidget(secondLabel);
        secondLabel->setBuddy(second);
    }
    row->addStretch();
    return row;
}

// The margins go on the body and not on the section, so the title spans the full width while the
// controls are inset by 8 pixels at the sides and 6 above and below. Stretch 1 hands the spare
// height to the body.
QVBoxLayout* Section(QLabel* title, QLayout* body) {
    auto* section = new QVBoxLayout;
    section->setSpacing(0);
    section->addWidget(title);
    body->setContentsMargins(8, 6, 8, 6);
    section->addLayout(body, 1);
    return section;
}

}  // namespace

// The page keeps the address of serverList without owning it, so the list has to live as long as
// the page uses it.
MailSettingsPage::MailSettingsPage(RecordListModel<ConfigMailServer>& serverList, QWidget* parent)
    : QFrame(parent), servers(&serverList) {
    setObjectName(QStringLiteral("frmMailSettings"));
    setFrameShape(QFrame::StyledPanel);

    // Created in reading order, which is also the keyboard order.
    lblServerData = FrameTitle(this, "lblServerData");
    lblMailServer = Named<QLabel>(this, "lblMailServer");
    txtMailServer = Named<QLineEdit>(this, "txtMailServer");
    chkSmtpAuth = Named<QCheckBox>(this, "chkSmtpAuth");
    lblUserName = Named<QLabel>(this, "lblUserName");
    txtUserName = Named<QLineEdit>(this, "txtUserName");
    lblPWD = Named<QLabel>(this, "lblPWD");
    txtPwd = Named<QLineEdit>(this, "txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    lblSender = Named<QLabel>(this, "lblSender");
    txtSender = Named<QLineEdit>(this, "txtSender");
    ImgBtnAddServer = new ImageButton(QStringLiteral("ImgBtnAddServer"), QStringLiteral("arrow_right"), this);
    lblAddServer = Named<QLabel>(this, "lblAddServer");
    ImgBtnRemoveServer = new ImageButton(QStringLiteral("ImgBtnRemoveServer"), QStringLiteral("arrow_left"), this);
    lblRemoveServer = Named<QLabel>(this, "lblRemoveServer");
    lblMailServerList = Named<QLabel>(this, "lblMailServerList");
    lstServerList = Named<QListView>(this, "lstServerList");
    lstServerList->setModel(servers);
    // A double click on a server is bound to its removal, so it must not open an in-place editor.
    lstServerList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    lblRecieverOpt = FrameTitle(this, "lblRecieverOpt");
    lblReciever = Named<QLabel>(this, "lblReciever");
    txtNewReciever = Named<QLineEdit>(this, "txtNewReciever");
    ImgBtnAdd = new ImageButton(QStringLiteral("ImgBtnAdd"), QStringLiteral("arrow_right"), this);
    lblAddReciever = Named<QLabel>(this, "lblAddReciever");
    ImgBtnRemove = new ImageButton(QStringLiteral("ImgBtnRemove"), QStringLiteral("arrow_left"), this);
    lblRemoveReciever = Named<QLabel>(this, "lblRemoveReciever");
    lblListOfRecievers = Named<QLabel>(this, "lblListOfRecievers");
    lstListOfRecievers = Named<QListWidget>(this, "lstListOfRecievers");

    lblMessageText = FrameTitle(this, "lblMessageText");
    lblMailSubject = Named<QLabel>(this, "lblMailSubject");
    txtMailSubject = Named<QLineEdit>(this, "txtMailSubject");
    lblMailText = Named<QLabel>(this, "lblMailText");
    txtMailText = Named<QPlainTextEdit>(this, "txtMailText");
    // By default a QPlainTextEdit takes Tab as text, which would stop keyboard users from leaving
    // the field with it.
    txtMailText->setTabChangesFocus(true);
    ImgBtnInsertDir = new ImageButton(QStringLiteral("ImgBtnInsertDir"), QStringLiteral("arrow_up"), this);
    lblAddTaskName = Named<QLabel>(this, "lblAddTaskName");

    auto* server = new QGridLayout;
    server->setColumnStretch(1, 1);
    server->addWidget(lblMailServer, 0, 0);
    server->addWidget(txtMailServer, 0, 1);
    // Column 1 with no label beside it, so the check box lines up with the entry fields.
    server->addWidget(chkSmtpAuth, 1, 1);
    server->addWidget(lblUserName, 2, 0);
    server->addWidget(txtUserName, 2, 1);
    server->addWidget(lblPWD, 3, 0);
    server->addWidget(txtPwd, 3, 1);
    server->addWidget(lblSender, 4, 0);
    server->addWidget(txtSender, 4, 1);
    // Row 5, column 0, one row high and two columns wide: the commands, the list caption and the
    // list run across labels and fields alike.
    server->addLayout(CommandRow(ImgBtnAddServer, lblAddServer, ImgBtnRemoveServer, lblRemoveServer), 5, 0, 1, 2);
    server->addWidget(lblMailServerList, 6, 0, 1, 2);
    server->addWidget(lstServerList, 7, 0, 1, 2);
    // Only the list's row stretches, so extra height shows more servers and the entry fields stay
    // together at the top.
    server->setRowStretch(7, 1);
    lblMailServer->setBuddy(txtMailServer);
    lblUserName->setBuddy(txtUserName);
    lblPWD->setBuddy(txtPwd);
    lblSender->setBuddy(txtSender);
    lblMailServerList->setBuddy(lstServerList);

    auto* receivers = new QGridLayout;
    receivers->setColumnStretch(1, 1);
    receivers->addWidget(lblReciever, 0, 0);
    receivers->addWidget(txtNewReciever, 0, 1);
    receivers->addLayout(CommandRow(ImgBtnAdd, lblAddReciever, ImgBtnRemove, lblRemoveReciever), 1, 0, 1, 2);
    receivers->addWidget(lblListOfRecievers, 2, 0, 1, 2);
    receivers->addWidget(lstListOfRecievers, 3, 0, 1, 2);
    receivers->setRowStretch(3, 1);
    lblReciever->setBuddy(txtNewReciever);
    lblListOfRecievers->setBuddy(lstListOfRecievers);

    auto* mail = new QGridLayout;
    mail->setColumnStretch(1, 1);
    mail->addWidget(lblMailSubject, 0, 0);
    mail->addWidget(txtMailSubject, 0, 1);
    // The text box grows in height, and a vertically centred label would drift away from its first
    // line.
    mail->addWidget(lblMailText, 1, 0, Qt::AlignTop);
    mail->addWidget(txtMailText, 1, 1);
    mail->addLayout(CommandRow(ImgBtnInsertDir, lblAddTaskName, nullptr, nullptr), 2, 1);
    mail->setRowStretch(1, 1);
    lblMailSubject->setBuddy(txtMailSubject);
    lblMailText->setBuddy(txtMailText);

    auto* top = new QHBoxLayout;
    // A one-pixel gap separates the two upper sections, which share the width equally through
    // their stretch of 1.
    top->setSpacing(1);
    top->addLayout(Section(lblServerData, server), 1);
    top->addLayout(Section(lblRecieverOpt, receivers), 1);

    // Given the page as parent, this layout becomes the page's own, and the nested layouts are
    // owned through it once they are added.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Stretch 3 to 2: of 500 pixels of height the upper part gets about 300 and the mail text 200,
    // as far as minimum sizes allow.
    page->addLayout(top, 3);
    page->addLayout(Section(lblMessageText, mail), 2);
}

}  // namespace plandrel
