// The service panel of the main window against the mocked systemd: its looks, the
// start and stop buttons, the re-check and the restart after a save. The one-shot
// timers are fired by calling their handlers, so no test waits for them to run out; the
// panel takes systemd's answers without blocking, and the tests wait (bounded) for its
// signal that an occasion is over.

#include <QDeadlineTimer>
#include <QTimer>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "platform/process/service_instance_lock.h"
#include "platform/process/service_outside_systemd.h"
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
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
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
    // systemd's report of "activating" would correct the look at once; silenced, the
    // start's own look stays until the re-check.
    silenceTheWatch();
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    EXPECT_EQ(look(), RunningLook());
    ASSERT_TRUE(recheck());
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_FALSE(panel().tmrCheck->isActive());
}

TEST_F(ServiceFeatureTest, ServiceNotInstalledIsSaidAndItsStartExplained) {
    open();
    EXPECT_EQ(look(), (Look{ConfigStrings().qtext(ConfigText::ServiceNotInstalled), QStringLiteral("play_red"), QStringLiteral("stop_green")}));
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    // A button that does nothing and says nothing looks broken: the start says why.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, ConfigStrings().qtext(ConfigText::ServiceStartFailed) + QStringLiteral(": Unit zorbex.service not found."));
    ASSERT_EQ(eventLog.entries.size(), 1u);
    EXPECT_EQ(eventLog.entries[0].type, EventError);
    EXPECT_EQ(eventLog.entries[0].text, "Unit zorbex.service not found.");
    EXPECT_TRUE(panel().tmrCheck->isActive());
    ASSERT_TRUE(recheck());
    EXPECT_EQ(look().text, ConfigStrings().qtext(ConfigText::ServiceNotInstalled));
}

TEST_F(ServiceFeatureTest, RefusedStartShowsItsMessageWithTheReason) {
    installService("inactive");
    SystemBusEnvironment::setRefusal(QStringLiteral("StartUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    open();
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, ConfigStrings().qtext(ConfigText::ServiceStartFailed) + QStringLiteral(": Access denied"));
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_TRUE(eventLog.entries.empty());
}

TEST_F(ServiceFeatureTest, StopButtonStopsARunningService) {
    installService("active");
    open();
    ASSERT_TRUE(click(window->panel().ImgBtnStopService));
    EXPECT_EQ(serviceState(), "stopped");
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_TRUE(panel().tmrCheck->isActive());
}

TEST_F(ServiceFeatureTest, StopWhileStoppedOnlyArmsTheRecheck) {
    installService("inactive");
    open();
    ASSERT_TRUE(click(window->panel().ImgBtnStopService));
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    EXPECT_EQ(look(), StoppedLook());
}

TEST_F(ServiceFeatureTest, SaveWhileRunningRestartsTheServiceThreeSecondsLater) {
    installService("active");
    open();
    // The wait for the step also delivers systemd's report of the stop, which the watch
    // would show at once; silenced, the step's own look stays to be seen.
    silenceTheWatch();
    ASSERT_TRUE(saveAndWaitForThePanel());
    silenceTheWatch(false);
    EXPECT_EQ(serviceState(), "stopped");
    // Buttons in their stopped pictures at once; lamp and text stay until the re-check.
    EXPECT_EQ(look(), (Look{ConfigStrings().qtext(ConfigText::ServiceActive), QStringLiteral("play_red"),
                            QStringLiteral("stop_green")}));
    EXPECT_TRUE(panel().tmrRestart->isActive());
    EXPECT_FALSE(panel().tmrCheck->isActive());

    ASSERT_TRUE(restartTimerFires());
    EXPECT_EQ(serviceState(), "running");
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    ASSERT_TRUE(recheck());
    EXPECT_EQ(look(), RunningLook());
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("StopUnit zorbex.service"), QStringLiteral("StartUnit zorbex.service")}));
}

// A unit with ExecReload= keeps its process through a save: no stop, no restart timer.
TEST_F(ServiceFeatureTest, SaveWhileRunningReloadsAUnitThatOffersAReload) {
    installService("active");
    SystemBusEnvironment::control(QStringLiteral("SetCanReload"), {QStringLiteral("zorbex.service"), true});
    open();
    ASSERT_TRUE(saveAndWaitForThePanel());
    EXPECT_EQ(serviceState(), "running");
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(panel().tmrCheck->isActive());
    EXPECT_EQ(SystemBusEnvironment::callLog(), (QStringList{QStringLiteral("ReloadUnit zorbex.service")}));
    ASSERT_TRUE(recheck());
    EXPECT_EQ(look(), RunningLook());
}

TEST_F(ServiceFeatureTest, RefusedReloadFallsBackToTheRestart) {
    installService("active");
    SystemBusEnvironment::control(QStringLiteral("SetCanReload"), {QStringLiteral("zorbex.service"), true});
    SystemBusEnvironment::setRefusal(QStringLiteral("ReloadUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    open();
    ASSERT_TRUE(saveAndWaitForThePanel());
    EXPECT_TRUE(panel().tmrRestart->isActive());
    ASSERT_TRUE(restartTimerFires());
    EXPECT_EQ(serviceState(), "running");
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("ReloadUnit zorbex.service"), QStringLiteral("StopUnit zorbex.service"),
                           QStringLiteral("StartUnit zorbex.service")}));
}

TEST_F(ServiceFeatureTest, SaveWhileStoppedLeavesTheServiceStopped) {
    installService("inactive");
    open();
    ASSERT_TRUE(saveAndWaitForThePanel());
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
}

// systemd (or polkit behind it) may take its time: the save returns at once, the panel
// asks about the unit once and acts when the answer comes.
TEST_F(ServiceFeatureTest, SaveDoesNotWaitForSystemdsAnswer) {
    installService("active");
    open();
    SystemBusEnvironment::control(QStringLiteral("HoldReplies"), {QStringLiteral("LoadUnit")});
    QSignalSpy handled(&panel(), &ServicePanel::saveHandled);
    window->saveCommand();
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_FALSE(panel().tmrRestart->isActive());
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());

    const QDBusMessage released = SystemBusEnvironment::control(QStringLiteral("ReleaseReplies"));
    ASSERT_FALSE(released.arguments().isEmpty());
    EXPECT_EQ(released.arguments().constFirst().toUInt(), 1u) << "one question about the unit";
    ASSERT_TRUE(handled.wait(10000));
    EXPECT_TRUE(panel().tmrRestart->isActive());
    EXPECT_EQ(SystemBusEnvironment::callLog(), (QStringList{QStringLiteral("StopUnit zorbex.service")}));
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

TEST_F(ServiceFeatureTest, RefusedStopShowsItsMessageWithTheReason) {
    installService("active");
    SystemBusEnvironment::setRefusal(QStringLiteral("StopUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Interactive authentication required."));
    open();
    ASSERT_TRUE(click(window->panel().ImgBtnStopService));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              ConfigStrings().qtext(ConfigText::ServiceStopFailed) + QStringLiteral(": Interactive authentication required."));
    EXPECT_EQ(look(), RunningLook());
}

TEST_F(ServiceFeatureTest, PanelFollowsChangesMadeElsewhereWithoutAClick) {
    installService("active");
    open();
    ASSERT_EQ(look(), RunningLook());
    const auto changeElsewhere = [](const char* active, const char* sub) {
        SystemBusEnvironment::control(QStringLiteral("SetUnitState"),
                                      {QStringLiteral("zorbex.service"), QString::fromLatin1(active), QString::fromLatin1(sub)});
    };
    changeElsewhere("inactive", "dead");  // systemctl stop
    EXPECT_TRUE(panelComesToShow(StoppedLook()));
    changeElsewhere("active", "running");  // restarted by systemd
    EXPECT_TRUE(panelComesToShow(RunningLook()));
    changeElsewhere("failed", "failed");  // a crash
    EXPECT_TRUE(panelComesToShow(StoppedLook()));
    EXPECT_FALSE(panel().tmrCheck->isActive()) << "no polling timer does this";
}

// A zorbex of this directory started by hand. The test holds the service's lock itself,
// as that zorbex would: the panel asks the lock, so a second open of the file in this
// process sees it held like any other process would.
class OutsideSystemdTest : public ServiceFeatureTest {
protected:
    std::filesystem::path directory() const { return programDir.path().toStdString(); }
    void startHandMadeService() {
        lock = std::make_unique<ServiceInstanceLock>(directory() / kServiceLockFileName);
        ASSERT_EQ(lock->outcome(), ServiceInstanceLock::Outcome::Taken) << lock->error();
    }
    std::unique_ptr<ServiceInstanceLock> lock;
};

TEST_F(OutsideSystemdTest, ShownAsRunningOutsideSystemdAndNotStartedTwice) {
    installService("inactive");
    startHandMadeService();
    open();
    const Look outside{ConfigStrings().qtext(ConfigText::ServiceOutsideSystemd), QStringLiteral("play_green"), QStringLiteral("stop_red")};
    EXPECT_EQ(look(), outside);
    ASSERT_TRUE(click(window->panel().ImgBtnStartService));
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(look(), outside);
    // This one has no control socket to take a stop: Stop says so instead of "stopping"
    // systemd's inactive unit.
    ImageButton* stop = window->panel().ImgBtnStopService;
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->toolTip(), ConfigStrings().qtext(ConfigText::OutsideWithoutSocket));

    // Its end shows without a look asked for, and Stop is a stop button again.
    lock.reset();
    EXPECT_TRUE(panelComesToShow(StoppedLook()));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(stop->toolTip().isEmpty());
}

TEST_F(OutsideSystemdTest, ALockFileNobodyHoldsCountsForNothing) {
    installService("inactive");
    // The pid of a living process in the file proves nothing without the lock.
    std::ofstream(directory() / kServiceLockFileName) << ::getpid() << '\n';
    EXPECT_FALSE(ServiceRunsInDirectory(directory()));
    startHandMadeService();
    EXPECT_TRUE(ServiceRunsInDirectory(directory()));
    lock.reset();
    EXPECT_FALSE(ServiceRunsInDirectory(directory())) << "the holder has ended";
    open();
    EXPECT_EQ(look(), StoppedLook());
}

// No system bus at all (a container, a minimal session): the panel says so and why.
TEST(ServicePanelWithoutBus, SaysSystemdCannotBeReachedAndWhy) {
    QTemporaryDir programDir;
    ScriptedDialogs dialogs;
    RecordingEventLog eventLog;
    SystemdServiceManager manager(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/plandrel-no-bus"), QStringLiteral("no-bus")));
    ServiceFeatureSetup setup{manager, eventLog, {}, {}};
    MainWindow window(std::filesystem::path(programDir.path().toStdString()), dialogs, ServiceFeatures(setup));
    auto& panel = dynamic_cast<ServicePanel&>(window.servicePanel());
    QSignalSpy shown(&panel, &ServicePanel::statusShown);
    window.startUp();
    ASSERT_TRUE(shown.wait(10000));
    dialogs.asked.clear();

    const QString text = window.panel().lblServiceState->text();
    EXPECT_TRUE(text.startsWith(ConfigStrings().qtext(ConfigText::ServiceNotReachable) + QStringLiteral(": "))) << text.toStdString();
    EXPECT_GT(text.size(), ConfigStrings().qtext(ConfigText::ServiceNotReachable).size() + 2) << "the reason follows";
    EXPECT_NE(text, ConfigStrings().qtext(ConfigText::ServiceInactive)) << "never 'inaktiv' for a service it cannot see";

    QSignalSpy handled(&panel, &ServicePanel::commandHandled);
    window.panel().ImgBtnStartService->click();
    ASSERT_TRUE(handled.wait(10000));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(ConfigStrings().qtext(ConfigText::ServiceStartFailed) + QStringLiteral(": ")));
}

}  // namespace
}  // namespace plandrel::testing
