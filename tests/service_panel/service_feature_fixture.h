#pragma once
// A main window whose service panel, account window and update command run against
// the mocked systemd on the private system bus.
#include <memory>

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

    MainWindow& open() {
        window = std::make_unique<MainWindow>(std::filesystem::path(programDir.path().toStdString()), dialogs,
                                           ServiceFeatures(setup));
        window->startUp();
        dialogs.asked.clear();  // the note about the missing config.xml
        return *window;
    }
    ServicePanel& panel() { return dynamic_cast<ServicePanel&>(window->servicePanel()); }
    // The save command and, bounded, the panel's after-save step, which does not hold up
    // the window while systemd answers.
    bool saveAndWaitForThePanel() {
        QSignalSpy handled(&panel(), &ServicePanel::saveHandled);
        window->saveCommand();
        return handled.wait(10000);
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
