// The service panel of the main window against the mocked systemd: its looks, the
// start and stop buttons, the re-check and the restart after a save. The one-shot
// timers are fired by calling their handlers, so no test waits for them.

#include <QTimer>

#include "service_feature_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

using test::SystemBusEnvironment;

struct LoadCase {
    const char* activeState;
    bool runningLook;
};

class PanelLookAtLoad : public ServiceFeatureTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PanelLookAtLoad, OnlyARunningServiceShowsTheRunningLook) {
    installService(GetParam().activeState);
    open();
    EXPECT_EQ(look(), GetParam().runningLook ? RunningLook() : StoppedLook());
}

INSTANTIATE_TEST_SUITE_P(States, PanelLookAtLoad,
                         ::testing::Values(LoadCase{"active", true}, LoadCase{"activating", false},
                                           LoadCase{"deactivating", false}, LoadCase{"inactive", false},
                                           LoadCase{"failed", false}));

TEST_F(ServiceFeatureTest, TimersAreOneShotWithTheirIntervals) {
    open();
    for (const auto& [name, interval] : {std::pair{"tmrCheck", 5000}, std::pair{"tmrRestart", 3000}}) {
        auto* timer = window->findChild<QTimer*>(QString::fromLatin1(name));
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_EQ(timer->interval(), interval);
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_FALSE(timer->isActive());
    }
}

TEST_F(ServiceFeatureTest, StartButtonStartsTheServiceAndShowsTheRunningLook) {
    installService("inactive");
    open();
    window->panel().ImgBtnStartService->click();
    EXPECT_EQ(serviceState(), "running");
    EXPECT_EQ(look(), RunningLook());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(ServiceFeatureTest, StartPendingLooksRunningUntilTheRecheckSaysOtherwise) {
    installService("inactive");
    SystemBusEnvironment::setStateAfterStart(QStringLiteral("zorbex.service"), QStringLiteral("activating"),
                                             QStringLiteral("start"));
    open();
    window->panel().ImgBtnStartService->click();
    EXPECT_EQ(look(), RunningLook());
    panel().tmrCheck_Timer();
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_FALSE(panel().tmrCheck->isActive());
}

TEST_F(ServiceFeatureTest, ServiceNotInstalledIsLoggedNotShown) {
    open();
    EXPECT_EQ(look(), StoppedLook());
    window->panel().ImgBtnStartService->click();
    EXPECT_TRUE(dialogs.asked.empty());
    ASSERT_EQ(eventLog.entries.size(), 1u);
    EXPECT_EQ(eventLog.entries[0].type, EventError);
    EXPECT_EQ(eventLog.entries[0].text, "Unit zorbex.service not found.");
    EXPECT_TRUE(panel().tmrCheck->isActive());
    panel().tmrCheck_Timer();
    EXPECT_EQ(look(), StoppedLook());
}

TEST_F(ServiceFeatureTest, RefusedStartShowsMessage362WithTheReason) {
    installService("inactive");
    SystemBusEnvironment::setRefusal(QStringLiteral("StartUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    open();
    window->panel().ImgBtnStartService->click();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              ConfigStrings().qtext(ConfigText::ServiceNotStarted) + QStringLiteral(" Access denied"));
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_TRUE(eventLog.entries.empty());
}

TEST_F(ServiceFeatureTest, StopButtonStopsARunningService) {
    installService("active");
    open();
    window->panel().ImgBtnStopService->click();
    EXPECT_EQ(serviceState(), "stopped");
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_TRUE(panel().tmrCheck->isActive());
}

TEST_F(ServiceFeatureTest, StopWhileStoppedOnlyArmsTheRecheck) {
    installService("inactive");
    open();
    window->panel().ImgBtnStopService->click();
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    EXPECT_EQ(look(), StoppedLook());
}

TEST_F(ServiceFeatureTest, SaveWhileRunningRestartsTheServiceThreeSecondsLater) {
    installService("active");
    open();
    window->saveCommand();
    EXPECT_EQ(serviceState(), "stopped");
    // Buttons in their stopped pictures at once; lamp and text stay until the re-check.
    EXPECT_EQ(look(), (Look{ConfigStrings().qtext(ConfigText::ServiceActive), QStringLiteral("play_red"),
                            QStringLiteral("stop_green")}));
    EXPECT_TRUE(panel().tmrRestart->isActive());
    EXPECT_FALSE(panel().tmrCheck->isActive());

    panel().tmrRestart_Timer();
    EXPECT_EQ(serviceState(), "running");
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    panel().tmrCheck_Timer();
    EXPECT_EQ(look(), RunningLook());
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("StopUnit zorbex.service"), QStringLiteral("StartUnit zorbex.service")}));
}

// A unit with ExecReload= keeps its process through a save: no stop, no restart timer.
TEST_F(ServiceFeatureTest, SaveWhileRunningReloadsAUnitThatOffersAReload) {
    installService("active");
    SystemBusEnvironment::control(QStringLiteral("SetCanReload"), {QStringLiteral("zorbex.service"), true});
    open();
    window->saveCommand();
    EXPECT_EQ(serviceState(), "running");
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    EXPECT_EQ(SystemBusEnvironment::callLog(), (QStringList{QStringLiteral("ReloadUnit zorbex.service")}));
    panel().tmrCheck_Timer();
    EXPECT_EQ(look(), RunningLook());
}

TEST_F(ServiceFeatureTest, RefusedReloadFallsBackToTheRestart) {
    installService("active");
    SystemBusEnvironment::control(QStringLiteral("SetCanReload"), {QStringLiteral("zorbex.service"), true});
    SystemBusEnvironment::setRefusal(QStringLiteral("ReloadUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    open();
    window->saveCommand();
    EXPECT_TRUE(panel().tmrRestart->isActive());
    panel().tmrRestart_Timer();
    EXPECT_EQ(serviceState(), "running");
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("ReloadUnit zorbex.service"), QStringLiteral("StopUnit zorbex.service"),
                           QStringLiteral("StartUnit zorbex.service")}));
}

TEST_F(ServiceFeatureTest, SaveWhileStoppedLeavesTheServiceStopped) {
    installService("inactive");
    open();
    window->saveCommand();
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
}

TEST_F(ServiceFeatureTest, LocalSystemMeansExactlyTheBuiltInAccount) {
    open();
    EXPECT_FALSE(window->servicePanel().isServiceOnLocalSystem());  // not installed
    installService("active");
    EXPECT_TRUE(window->servicePanel().isServiceOnLocalSystem());
    SystemBusEnvironment::addServiceUnit(QStringLiteral("zorbex.service"), QStringLiteral("active"),
                                         QStringLiteral("daemon"));
    EXPECT_FALSE(window->servicePanel().isServiceOnLocalSystem());
}

}  // namespace
}  // namespace plandrel::testing
