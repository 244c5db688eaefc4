/*
 * Fills a list with computer names from a NetworkComputerSource and lets the user pick one. Each
 * refresh replaces the list and its note together, from the same listing. The OK button follows
 * chosenComputer(), the same function that supplies the result, so it is enabled just when there
 * is a name to return.
 */
#include "config_app/task_page/network_computer_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

// An undiscovered network and an empty one get different texts. The three failure cases return
// their note even if the listing does contain names; only an answered discovery goes on to the
// check for an empty list.
QString DiscoveryNote(const ComputerListing& listing) {
    using Discovery = ComputerListing::Discovery;
    switch (listing.discovery) {
        case Discovery::NotInstalled:
            return ConfigStrings().qtext(ConfigText::DiscoveryNotInstalled).arg(listing.discoveryDetail);
        case Discovery::NoAnswer: return ConfigStrings().qtext(ConfigText::DiscoveryNoAnswer);
        case Discovery::Failed: return ConfigStrings().qtext(ConfigText::DiscoveryFailed).arg(listing.discoveryDetail);
        case Discovery::Answered: break;
    }
    return listing.names.isEmpty() ? ConfigStrings().qtext(ConfigText::NoComputerFound) : QString();
}

NetworkComputerDialog::NetworkComputerDialog(NetworkComputerSource& source, QWidget* parent)
    : QDialog(parent), source_(source) {
    setObjectName(QStringLiteral("frmNetworkComputer"));
    setWindowTitle(QStringLiteral("Select a network computer."));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstComputers"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lblDiscoveryNote"));
    note_->setWordWrap(true);
    note_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("cmdOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(ConfigStrings().qtext(ConfigText::Cancel));
    auto* refreshButton = buttons->addButton(ConfigStrings().qtext(ConfigText::Refresh), QDialogButtonBox::ActionRole);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    resize(360, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(refreshButton, &QPushButton::clicked, this, &NetworkComputerDialog::refresh);
    connect(list_, &QListWidget::itemSelectionChanged, this, &NetworkComputerDialog::updateOkButton);
    // A double click accepts directly, without going through the OK button.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    // The first listing runs inside the constructor, so the dialog appears with its list already
    // filled and the OK button in the right state.
    refresh();
}

void NetworkComputerDialog::refresh() {
    // listComputers() is called synchronously and holds up the window until it returns. Override
    // cursors form a stack, so each set needs exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ComputerListing listing = source_.listComputers();
    QApplication::restoreOverrideCursor();

    list_->clear();
    list_->addItems(listing.names);
    const QString note = DiscoveryNote(listing);
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    // Called explicitly so that the button matches the new list even if replacing the items
    // emitted no selection change.
    updateOkButton();
}

// Works for the button state while the dialog is open and for the result after it has closed.
QString NetworkComputerDialog::chosenComputer() const {
    const auto* item = list_->currentItem();
    // The current item is the one with the keyboard focus and may be unselected, so both
    // conditions are checked.
    if (item == nullptr || !item->isSelected()) return {};
    // Strips every leading backslash: \\PC1 becomes PC1. An entry of backslashes alone becomes
    // empty and counts as no choice.
    QString name = item->text();
    while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    return name;
}

void NetworkComputerDialog::updateOkButton() { ok_->setEnabled(!chosenComputer().isEmpty()); }

QString BrowseForNetworkComputer(QWidget* owner, NetworkComputerSource& source) {
    // The dialog lives on the stack, so the name is read after exec() returns but before the list
    // is destroyed with it. The source is held by reference and must outlast the dialog.
    NetworkComputerDialog dialog(source, owner);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.chosenComputer();
}

}  // namespace plandrel
