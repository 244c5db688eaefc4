#pragma once
// The picker behind the task editor's browse button for remote reboot and shutdown
// tasks: lists the computers of the local network and returns the one chosen.

#include <QDialog>

#include "platform/network/network_computers.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace plandrel {

// The note under the list: why discovery failed, or that it found nobody; empty when the
// list speaks for itself.
QString DiscoveryNote(const ComputerListing& listing);

class NetworkComputerDialog : public QDialog {
    Q_OBJECT
public:
    NetworkComputerDialog(NetworkComputerSource& source, QWidget* parent = nullptr);

    // The selected computer's bare name (no leading backslashes), "" when none.
    QString chosenComputer() const;

public slots:
    void refresh();

private:
    void updateOkButton();

    NetworkComputerSource& source_;
    QListWidget* list_;
    QLabel* note_;
    QPushButton* ok_;
};

// Shows the picker modally; the chosen computer's name, or "" when the user cancelled.
QString BrowseForNetworkComputer(QWidget* owner, NetworkComputerSource& source);

}  // namespace plandrel
