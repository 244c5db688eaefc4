#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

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

struct BrowseResult {
    bool chosen = false;
    QString text;  // "host\user", or "" after a cancel
};

// Lists the passwd database's root and people accounts as "host\user" lines.
QStringList LocalAccountLines();

// Shows the picker modally through the dialog seam.
BrowseResult BrowseForUser(UserDialogs& dialogs, QWidget* owner, const QString& initialText, const QString& title,
                           const QStringList& accountLines = LocalAccountLines());

}  // namespace plandrel
