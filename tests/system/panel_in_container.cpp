// quenrow's service panel and account window against the real systemd of the system
// test container. package_test.sh runs one test at a time (--gtest_filter) at the point of
// its sequence where the unit is in the state the test needs; the program refuses to run
// anywhere else, since it starts and stops the real zorbex.service.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "common/string_table.h"
#include "resources/config_text.h"
#include "config_app/main_window/main_window.h"
#include "config_app/service_account/service_account_window.h"
#include "config_app/service_panel/service_features.h"
#include "config_app/service_panel/service_panel.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/widgets/image_button.h"
#include "platform/journal/app_event_log.h"
#include "platform/systemd/systemd_service_manager.h"
#include "tests/common/recording_event_log.h"
#include "scripted_dialogs.h"

namespace plandrel::testing {
namespace {

constexpr const char* kUnit = "zorbex.service";
// The panel's answers come from systemd without the window waiting; a start or stop may
// take as long as systemd's job does.
constexpr int kAnswerWaitMs = 120'000;

bool WaitForState(SystemdServiceManager& manager, const std::string& state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (manager.StateName(kUnit) != state) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class PanelAgainstSystemd : public ::testing::Test {
protected:
    // The window after its start-up, once the panel shows the state systemd gave.
    MainWindow& open() {
        window = std::make_unique<MainWindow>(std::filesystem::path(programDir.path().toStdString()), dialogs,
                                           ServiceFeatures(setup));
        QSignalSpy shown(&panel(), &ServicePanel::statusShown);
        window->startUp();
        EXPECT_TRUE(shown.wait(kAnswerWaitMs)) << "no start-up look";
        dialogs.asked.clear();  // the note about the missing config.xml
        return *window;
    }
    ServicePanel& panel() { return dynamic_cast<ServicePanel&>(window->servicePanel()); }
    // Clicks a start or stop button and waits, bounded, until the panel has dealt with
    // systemd's answer.
    bool click(ImageButton* button) {
        QSignalSpy handled(&panel(), &ServicePanel::commandHandled);
        button->click();
        return handled.wait(kAnswerWaitMs);
    }
    // Waits, bounded, until the panel shows `text`, look by look as systemd reports the
    // unit's changes (and the re-check five seconds after a click).
    bool panelComesToSay(const QString& text) {
        QSignalSpy shown(&panel(), &ServicePanel::statusShown);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
        while (stateText() != text) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            shown.wait(int(left.count()));
        }
        return true;
    }
    QString stateText() const { return window->panel().lblServiceState->text(); }
    void changeAccount(const std::function<void(ServiceAccountWindow&)>& fill) {
        bool shown = false;
        dialogs.onDialog = [&](QDialog& dialog) {
            if (auto* accountWindow = qobject_cast<ServiceAccountWindow*>(&dialog)) {
                shown = true;
                fill(*accountWindow);
                accountWindow->cmdOK->click();
            }
            return dialog.result();
        };
        window->mnuServiceAccount->trigger();
        ASSERT_TRUE(shown);
    }

    QTemporaryDir programDir;
    ScriptedDialogs dialogs;
    RecordingEventLog eventLog;
    SystemdServiceManager manager;
    ServiceFeatureSetup setup{manager, eventLog, {}, {}};
    std::unique_ptr<MainWindow> window;
};

// Runs while zorbex.service is active.
TEST_F(PanelAgainstSystemd, ShowsTheStateAndStopsAndStartsTheService) {
    ASSERT_EQ(manager.StateName(kUnit), "running");
    open();
    EXPECT_EQ(stateText(), ConfigStrings().qtext(ConfigText::ServiceActive));

    ASSERT_TRUE(click(window->panel().ImgBtnStopService));
    EXPECT_TRUE(WaitForState(manager, "stopped"));
    EXPECT_TRUE(panelComesToSay(ConfigStrings().qtext(ConfigText::ServiceInactive)));

    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    EXPECT_TRUE(WaitForState(manager, "running"));
    EXPECT_TRUE(panelComesToSay(ConfigStrings().qtext(ConfigText::ServiceActive)));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(eventLog.entries.empty());
}

// Runs while zorbex.service is installed; the script checks `systemctl show -p User` between.
TEST_F(PanelAgainstSystemd, AccountChangeToDaemon) {
    open();
    changeAccount([](ServiceAccountWindow& w) {
        w.optSpecUsrAccount->setChecked(true);
        w.txtUserName->setText(QStringLiteral("daemon"));
        w.txtUserPwd->setText(QStringLiteral("secret"));
        w.txtUserRptPwd->setText(QStringLiteral("secret"));
    });
    EXPECT_TRUE(dialogs.asked.empty()) << (dialogs.asked.empty() ? "" : dialogs.asked[0].text.toStdString());
    EXPECT_EQ(manager.AccountName(kUnit), "daemon");
}

TEST_F(PanelAgainstSystemd, AccountChangeBackToLocalSystem) {
    open();
    changeAccount([](ServiceAccountWindow& w) { w.optLocalSys->setChecked(true); });
    EXPECT_TRUE(dialogs.asked.empty()) << (dialogs.asked.empty() ? "" : dialogs.asked[0].text.toStdString());
    EXPECT_EQ(manager.AccountName(kUnit), "LocalSystem");
}

// The packaged layout as the account window checks it: the settings in /etc/plandrel; the
// log, state and runtime folders are the unit's *Directory= folders, which systemd hands to
// the account at each start. (This program is built with the portable layout, so the folders
// are named here rather than taken from its own build.)
void CheckPackagedFolders(ServiceFeatureSetup& setup) {
    setup.accountSetting.folders = ServiceFolders{"/etc/plandrel", {}};
}

// Runs while zorbex.service is active as root; PLANDREL_NEW_ACCOUNT names an account made
// for the test, which cannot read /etc/plandrel yet. The script checks the service after.
TEST_F(PanelAgainstSystemd, AccountChangeGivesANewAccountAccess) {
    const char* account = std::getenv("PLANDREL_NEW_ACCOUNT");
    ASSERT_NE(account, nullptr);
    CheckPackagedFolders(setup);
    open();
    dialogs.answers = {MsgAnswer::Yes};
    changeAccount([account](ServiceAccountWindow& w) {
        w.optSpecUsrAccount->setChecked(true);
        w.txtUserName->setText(QString::fromLocal8Bit(account));
    });
    ASSERT_EQ(dialogs.asked.size(), 1u) << "the offer to give access, and nothing else";
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(manager.AccountName(kUnit), account);
    EXPECT_TRUE(WaitForState(manager, "running"));
}

// Runs while zorbex.service runs as that account.
TEST_F(PanelAgainstSystemd, AccountChangeBackHandsThePassPhraseToRoot) {
    CheckPackagedFolders(setup);
    open();
    dialogs.answers = {MsgAnswer::Yes};
    changeAccount([](ServiceAccountWindow& w) { w.optLocalSys->setChecked(true); });
    ASSERT_EQ(dialogs.asked.size(), 1u) << "the offer to hand back the pass phrase file";
    EXPECT_EQ(manager.AccountName(kUnit), "LocalSystem");
    EXPECT_TRUE(WaitForState(manager, "running"));
}

// Runs after the package was removed.
TEST_F(PanelAgainstSystemd, MissingUnitIsSaidAndItsStartExplained) {
    open();
    EXPECT_EQ(stateText(), ConfigStrings().qtext(ConfigText::ServiceNotInstalled));
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              ConfigStrings().qtext(ConfigText::ServiceStartFailed) + QStringLiteral(": Unit zorbex.service not found."));
    ASSERT_EQ(eventLog.entries.size(), 1u);
    EXPECT_EQ(eventLog.entries[0].text, "Unit zorbex.service not found.");
}

}  // namespace
}  // namespace plandrel::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("PLANDREL_SYSTEM_CONTAINER") == nullptr) {
        std::fprintf(stderr, "panel_in_container drives the real zorbex.service: only package_test.sh runs it, "
                             "inside its container\n");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
