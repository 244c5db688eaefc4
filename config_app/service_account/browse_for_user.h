#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

#include "common/result.h"

class QListWidget;
class QPushButton;

namespace plandrel {

class UserDialogs;

// The account picker of the service account window: the accounts of this machine that
// a service may run under, each as "host\user".
class BrowseForUserDialog : public QDialog {
    Q_OBJECT
public:
    BrowseForUserDialog(const QStringList& accountLines, const QString& initialText, const QString& title,
                        QWidget* owner);

    // The chosen line, or "" when nothing is chosen.
    QString selectedAccount() const;

    QListWidget* lstUsers;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

// Lists the passwd database's root and people accounts as "host\user" lines.
QStringList LocalAccountLines();

// Shows the picker modally through the dialog seam: the chosen "host\user", or a failure
// without a text when the user cancelled or chose nothing.
Result<QString> BrowseForUser(UserDialogs& dialogs, QWidget* owner, const QString& initialText, const QString& title,
                           const QStringList& accountLines = LocalAccountLines());

}  // namespace plandrel
