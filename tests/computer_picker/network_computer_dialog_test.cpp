/*
 * Drives the real computer picker with a fake source in place of a network search.
 * BrowseForNetworkComputer blocks while its dialog is open, so a test first schedules its clicks
 * and then makes the call. The last test builds the dialog directly and never shows it. Controls
 * are found by object name, so renaming one in the dialog breaks these tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "config_app/task_page/network_computer_dialog.h"

using namespace plandrel;

namespace {

// Returns whatever listing holds at the moment of the call, so a test can change it between two
// refreshes, and counts how often it was asked.
class FakeComputers : public NetworkComputerSource {
public:
    ComputerListing listing;
    int calls = 0;
    ComputerListing listComputers() override {
        ++calls;
        return listing;
    }
};

// Runs `act` on the picker once it is shown modally.
void WhenPickerShows(std::function<void(NetworkComputerDialog*)> act) {
    // The timer fires once an event loop runs, which here is the dialog's own, so this has to be
    // called before the dialog opens. The action is captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<NetworkComputerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

}  // namespace

TEST(NetworkComputerPicker, ReturnsTheChosenComputer) {
    FakeComputers computers;
    computers.listing.names = {QStringLiteral("kasse-1"), QStringLiteral("kasse-2")};
    WhenPickerShows([](NetworkComputerDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a network computer."));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        EXPECT_FALSE(ok->isEnabled());  // nothing chosen yet
        // Rows count from 0, so row 1 is "kasse-2"; choosing it is what enables the OK button.
        dialog->findChild<QListWidget*>(QStringLiteral("lstComputers"))->setCurrentRow(1);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    EXPECT_EQ(BrowseForNetworkComputer(nullptr, computers), QStringLiteral("kasse-2"));
}

TEST(NetworkComputerPicker, CancelGivesEmptyName) {
    FakeComputers computers;
    computers.listing.names = {QStringLiteral("kasse-1")};
    WhenPickerShows([](NetworkComputerDialog* dialog) {
        // A computer is chosen before cancelling, so the empty result comes from Cancel and not
        // from a missing choice.
        dialog->findChild<QListWidget*>(QStringLiteral("lstComputers"))->setCurrentRow(0);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_EQ(BrowseForNetworkComputer(nullptr, computers), QString());
}

TEST(NetworkComputerPicker, DropsLeadingBackslashesAndKeepsLongNames) {
    FakeComputers computers;
    const QString longName(259, QLatin1Char('a'));
    // The literal is two backslashes in front of 259 letters; the result must lose the backslashes
    // and keep the full 259.
    computers.listing.names = {QStringLiteral("\\\\") + longName};
    WhenPickerShows([](NetworkComputerDialog* dialog) {
        dialog->findChild<QListWidget*>(QStringLiteral("lstComputers"))->setCurrentRow(0);
        dialog->accept();
    });
    EXPECT_EQ(BrowseForNetworkComputer(nullptr, computers), longName);
}

// The note shows when the search tool is not installed and names it from discoveryDetail. After a
// refresh with an answer it is hidden again.
TEST(NetworkComputerPicker, SaysWhenDiscoveryIsUnavailableAndRefreshes) {
    FakeComputers computers;
    computers.listing.discovery = ComputerListing::Discovery::NotInstalled;
    computers.listing.discoveryDetail = QStringLiteral("avahi-browse");
    NetworkComputerDialog dialog(computers);
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("lblDiscoveryNote"));
    // isHidden tells whether the label itself was hidden. isVisible would be false in both states,
    // because the dialog is not shown.
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QString::fromUtf8("Keine Netzwerksuche verfügbar: avahi-browse ist nicht installiert."));

    computers.listing = ComputerListing{{QStringLiteral("kasse-1")}, ComputerListing::Discovery::Answered, {}};
    dialog.findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
    // One call came from building the dialog and one from the refresh button.
    EXPECT_EQ(computers.calls, 2);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("lstComputers"))->count(), 1);
}
