#pragma once
// A main window whose service panel, account window and update command run against
// the mocked systemd on the private system bus.
#include <algorithm>
#include <functional>
#include <memory>

#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_features.h"
#include "config_app/service_panel/service_panel.h"
#include "config_app/service_panel/service_panel_view.h"
#include "platform/systemd/systemd_service_manager.h"
#include "platform/systemd/unit_state_watch.h"
#include "tests/service_panel/systemd_bus_environment.h"
#include "tests/common/recording_event_log.h"
#include "scripted_dialogs.h"
#include "resources/config_text.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace plandrel::testing {

// What the panel shows: the status text and the pictures of the two buttons.
struct Look {
    QString text;
    QString startPicture;
    QString stopPicture;
    bool operator==(const Look&) const = default;
    friend void PrintTo(const Look& look, std::ostream* out) {
        *out << look.text.toStdString() << " / " << look.startPicture.toStdString() << " / "
             << look.stopPicture.toStdString();
    }
};

inline Look RunningLook() {
    return {ConfigStrings().qtext(ConfigText::ServiceActive), QStringLiteral("play_green"), QStringLiteral("stop_red")};
}
inline Look StoppedLook() {
    return {ConfigStrings().qtext(ConfigText::ServiceInactive), QStringLiteral("play_red"),
            QStringLiteral("stop_green")};
}

class ServiceFeatureTest : public ::testing::Test {
protected:
    static constexpr int kAnswerWaitMs = 10000;

    void SetUp() override {
        test::SystemBusEnvironment::reset();
        setup.accountSetting.unitDirectory = test::SystemBusEnvironment::unitDirectory().toStdString();
        setup.accountSetting.localHost = "planhost";
    }

    static void installService(const char* activeState, const char* user = "") {
        test::SystemBusEnvironment::addServiceUnit(QStringLiteral("zorbex.service"), QString::fromLatin1(activeState),
                                                   QString::fromLatin1(user));
    }
    std::string serviceState() { return manager.StateName("zorbex.service"); }

    // The window after its start-up, once the panel shows the state systemd gave.
    MainWindow& open() {
        window = std::make_unique<MainWindow>(programDirectory(), dialogs, ServiceFeatures(setup));
        QSignalSpy shown(&panel(), &ServicePanel::statusShown);
        window->startUp();
        EXPECT_TRUE(shown.wait(kAnswerWaitMs)) << "no start-up look";
        dialogs.asked.clear();  // the note about the missing config.xml
        return *window;
    }
    ServicePanel& panel() { return dynamic_cast<ServicePanel&>(window->servicePanel()); }
    // Where the window looks for its files.
    virtual std::filesystem::path programDirectory() const { return programDir.path().toStdString(); }

    // The panel does not hold up the window while systemd answers: each of these does its
    // part and waits, bounded, for the panel's signal that the answers were dealt with.
    template <class Signal>
    bool actAndWait(Signal signal, const std::function<void()>& act) {
        QSignalSpy spy(&panel(), signal);
        act();
        return spy.wait(kAnswerWaitMs);
    }
    bool click(ImageButton* button) {
        return actAndWait(&ServicePanel::commandHandled, [button] { button->click(); });
    }
    bool recheck() { return actAndWait(&ServicePanel::statusShown, [this] { panel().tmrCheck_Timer(); }); }
    bool restartTimerFires() {
        return actAndWait(&ServicePanel::commandHandled, [this] { panel().tmrRestart_Timer(); });
    }
    bool saveAndWaitForThePanel() {
        return actAndWait(&ServicePanel::saveHandled, [this] { window->saveCommand(); });
    }
    // Waits, bounded, for the panel to show `expected`, look by look as systemd reports changes.
    bool panelComesToShow(const Look& expected) {
        QSignalSpy shown(&panel(), &ServicePanel::statusShown);
        const QDeadlineTimer deadline(30000);
        while (look() != expected && !deadline.hasExpired()) shown.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        return look() == expected;
    }
    // The panel no longer hears systemd's reports of the unit's changes (or again, with false):
    // a look a test wants to see is not replaced by the real state at once.
    void silenceTheWatch(bool silent = true) {
        auto* watch = panel().findChild<UnitStateWatch*>();
        ASSERT_NE(watch, nullptr);
        watch->blockSignals(silent);
    }
    Look look() const {
        const ServicePanelView& view = window->panel();
        return {view.lblServiceState->text(), view.ImgBtnStartService->pictureName(),
                view.ImgBtnStopService->pictureName()};
    }

    QTemporaryDir programDir;
    ScriptedDialogs dialogs;
    RecordingEventLog eventLog;
    SystemdServiceManager manager;
    ServiceFeatureSetup setup{manager, eventLog, {}, {}};
    std::unique_ptr<MainWindow> window;
};

}  // namespace plandrel::testing
