/*
 * Shows a list of account lines and turns the user's pick into a Result. BrowseForUser builds the
 * dialog, runs it through UserDialogs and reads the pick once it has closed. The list's current
 * item is the state everything shares: it decides whether OK is enabled, and selectedAccount()
 * returns its text. When the caller passes no lines, LocalAccountLines() builds them anew for that
 * call.
 */
#include "config_app/service_account/browse_for_user.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "config_app/widgets/user_dialogs.h"
#include "platform/accounts/local_user_accounts.h"
#include "platform/systemd/service_account_name.h"
#include "resources/config_text.h"

namespace plandrel {

BrowseForUserDialog::BrowseForUserDialog(const QStringList& accountLines, const QString& initialText,
                                         const QString& title, QWidget* owner)
    : QDialog(owner),
      lstUsers(new QListWidget(this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdCancel(new QPushButton(ConfigStrings().qtext(ConfigText::Cancel), this)) {
    setObjectName(QStringLiteral("BrowseForUser"));
    setWindowTitle(title);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    lstUsers->addItems(accountLines);
    lstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    // MatchFixedString compares the whole line but ignores case, so "HOST\anna" finds "host\anna"
    // while "anna" alone does not. Without a match no line is selected here.
    if (const auto found = lstUsers->findItems(initialText, Qt::MatchFixedString); !found.isEmpty())
        lstUsers->setCurrentItem(found.constFirst());

    cmdOK->setDefault(true);
    // The preselection above ran before the connection below existed, so the button's first state
    // has to be set by hand.
    cmdOK->setEnabled(lstUsers->currentItem() != nullptr);
    connect(lstUsers, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { cmdOK->setEnabled(current != nullptr); });
    // Activating a line, usually by double click, counts as OK.
    connect(lstUsers, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstUsers);
    layout->addLayout(buttons);
}

QString BrowseForUserDialog::selectedAccount() const {
    const QListWidgetItem* item = lstUsers->currentItem();
    return item ? item->text() : QString();
}

QStringList LocalAccountLines() {
    const std::string host = LocalHostName();
    QStringList lines;
    // The host name is read once, so all lines carry the same prefix.
    for (const std::string& user : ListLocalUserAccounts()) lines << QString::fromStdString(AccountLine(host, user));
    return lines;
}

Result<QString> BrowseForUser(UserDialogs& dialogs, QWidget* owner, const QString& initialText, const QString& title,
                                const QStringList& accountLines) {
    BrowseForUserDialog dialog(accountLines, initialText, title, owner);
    // The dialog's answer is tested first, because a cancelled dialog can still have a current
    // line.
    if (dialogs.execDialog(dialog) != QDialog::Accepted || dialog.selectedAccount().isEmpty()) return {};
    return Result<QString>::success(dialog.selectedAccount());
}

}  // namespace plandrel
