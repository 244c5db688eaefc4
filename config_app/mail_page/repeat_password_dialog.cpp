/*
 * Builds a small modal form that asks for a password again: a heading, a masked field with its
 * label, and an OK button beside it. OK and the Return key both end in accept(), which hides the
 * window but does not delete it, so the caller can still read txtRepeatPwd afterwards. No
 * comparison is made here.
 */
#include "config_app/mail_page/repeat_password_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

RepeatPasswordDialog::RepeatPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRepeatPwd"));
    setModal(true);
    // The label below shows the same text untrimmed, so surrounding blanks in the table entry
    // reach the label but not the title.
    setWindowTitle(ConfigStrings().qtext(ConfigText::RepeatPassword).trimmed());

    lblRepeatPwd = new QLabel(ConfigStrings().qtext(ConfigText::RepeatPassword), this);
    lblRepeatPwd->setObjectName(QStringLiteral("lblRepeatPwd"));
    lblPWD = new QLabel(QStringLiteral(" ") + ConfigStrings().qtext(ConfigText::RepeatPasswordLabel), this);
    lblPWD->setObjectName(QStringLiteral("lblPWD"));
    txtRepeatPwd = new QLineEdit(this);
    txtRepeatPwd->setObjectName(QStringLiteral("txtRepeatPwd"));
    txtRepeatPwd->setEchoMode(QLineEdit::Password);
    lblPWD->setBuddy(txtRepeatPwd);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK also answers Return pressed in the password field.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblRepeatPwd, 0, 0, 1, 3);
    layout->addWidget(lblPWD, 1, 0);
    layout->addWidget(txtRepeatPwd, 1, 1);
    layout->addWidget(cmdOK, 1, 2);
}

}  // namespace plandrel
