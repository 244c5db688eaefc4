// SystemdServiceManager against the mocked systemd on the private system bus.

#include <QDBusConnection>
#include <QDBusError>
#include <gtest/gtest.h>
#include "common/shared_text.h"
#include "common/string_table.h"

#include "platform/systemd/systemd_service_manager.h"
#include "tests/service_panel/systemd_bus_environment.h"

namespace plandrel {
namespace {

using test::SystemBusEnvironment;

const std::string kUnit = "zorbex.service";

// The manager is built with the fixture, before SetUp resets the mocked systemd. The tests of a
// missing unit add none themselves and count on that reset.
class SystemdServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SystemBusEnvironment::reset(); }
    SystemdServiceManager manager;
};

struct StateCase {
    const char* activeState;
    const char* expectedName;
};

// Takes the reset and the manager from the fixture and adds a StateCase, so each pair runs as a
// test of its own.
class StateNameTest : public SystemdServiceManagerTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateNameTest, MapsActiveStateToTheDesignNames) {
    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kUnit), QString::fromLatin1(GetParam().activeState));
    EXPECT_EQ(manager.StateName(kUnit), GetParam().expectedName);
}

// Several systemd states share a name: reloading still counts as running, and failed as stopped. A
// state without a name here, such as maintenance, gives an empty string, the same answer as for a
// missing unit.
INSTANTIATE_TEST_SUITE_P(ActiveStates, StateNameTest,
                         ::testing::Values(StateCase{"active", "running"}, StateCase{"reloading", "running"},
                                           StateCase{"activating", "startpend"},
                                           StateCase{"deactivating", "stoppend"},
                                           StateCase{"inactive", "stopped"}, StateCase{"failed", "stopped"},
                                           StateCase{"maintenance", ""}));

// State and account answer an unknown unit with an empty string; FindUnit is the call that tells
// the reason, as an outcome and a text with the unit's name filled in.
TEST_F(SystemdServiceManagerTest, UnitWithoutUnitFileHasNoStateAndNoAccount) {
    EXPECT_EQ(manager.StateName(kUnit), "");
    EXPECT_EQ(manager.AccountName(kUnit), "");
    const ServiceRequestResult found = manager.FindUnit(kUnit);
    EXPECT_EQ(found.outcome, ServiceRequestOutcome::UnitMissing);
    EXPECT_EQ(found.errorText, FillPlaceholders(SharedStrings().text(SharedText::UnitNotFound), {kUnit}));
}

TEST_F(SystemdServiceManagerTest, AccountIsTheUnitsUserOrLocalSystemWithoutOne) {
    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kUnit), QStringLiteral("active"));
    SystemBusEnvironment::addServiceUnit(QStringLiteral("other.service"), QStringLiteral("active"),
                                         QStringLiteral("alice"));
    // The unit was added without a user. That is reported as LocalSystem, not as an empty string,
    // which would mean that the unit is missing.
    EXPECT_EQ(manager.AccountName(kUnit), "LocalSystem");
    EXPECT_EQ(manager.AccountName("other.service"), "alice");
}

// The state is asked for again after each request, so the test covers what is read back over the
// bus and not just that the request was accepted.
TEST_F(SystemdServiceManagerTest, StartAndStopChangeTheState) {
    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kUnit), QStringLiteral("inactive"));
    EXPECT_TRUE(manager.StartUnit(kUnit).ok());
    EXPECT_EQ(manager.StateName(kUnit), "running");
    EXPECT_TRUE(manager.StopUnit(kUnit).ok());
    EXPECT_EQ(manager.StateName(kUnit), "stopped");
}

TEST_F(SystemdServiceManagerTest, RequestsForAMissingUnitSayTheUnitIsMissing) {
    // Both requests are sent while the list is built, before the first check, so the stop is tried
    // whatever the start returned.
    for (const ServiceRequestResult& result : {manager.StartUnit(kUnit), manager.StopUnit(kUnit)}) {
        EXPECT_EQ(result.outcome, ServiceRequestOutcome::UnitMissing);
        EXPECT_EQ(result.errorText, "Unit zorbex.service not found.");
    }
}

TEST_F(SystemdServiceManagerTest, RefusalCarriesSystemdsReason) {
    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kUnit), QStringLiteral("inactive"));
    SystemBusEnvironment::setRefusal(QStringLiteral("StartUnit"),
                                     QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
                                     QStringLiteral("Interactive authentication required."));
    SystemBusEnvironment::setRefusal(QStringLiteral("Reload"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    const ServiceRequestResult start = manager.StartUnit(kUnit);
    EXPECT_EQ(start.outcome, ServiceRequestOutcome::Refused);
    EXPECT_EQ(start.errorText, "Interactive authentication required.");
    // The refused start must leave the unit as it was: inactive, which reads as stopped.
    EXPECT_EQ(manager.StateName(kUnit), "stopped");
    const ServiceRequestResult reload = manager.Reload();
    EXPECT_EQ(reload.outcome, ServiceRequestOutcome::Refused);
    EXPECT_EQ(reload.errorText, "Access denied");
}

// Covers two ways to miss the manager: a running bus with no systemd on it, and a connection that
// never came about. Callers get the same outcome for both, with some error text each time.
TEST(SystemdUnreachable, NoManagerOnTheBusOrNoBusAtAll) {
    // Declared before the connections, so the bus outlives them when the test ends.
    testing::PrivateSystemBus emptyBus;
    ASSERT_FALSE(emptyBus.address().isEmpty());
    QDBusConnection withoutSystemd = QDBusConnection::connectToBus(emptyBus.address(), QStringLiteral("empty"));
    QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                          QStringLiteral("none"));
    for (QDBusConnection connection : {withoutSystemd, noBus}) {
        SystemdServiceManager manager(connection);
        for (const ServiceRequestResult& result : {manager.StartUnit(kUnit), manager.StopUnit(kUnit),
                                                   manager.Ping(), manager.FindUnit(kUnit)}) {
            EXPECT_EQ(result.outcome, ServiceRequestOutcome::ManagerUnreachable) << result.errorText;
            EXPECT_FALSE(result.errorText.empty());
        }
        // These two queries carry no error, so an unreachable manager looks like a missing unit
        // here; FindUnit tells the two apart.
        EXPECT_EQ(manager.StateName(kUnit), "");
        EXPECT_EQ(manager.AccountName(kUnit), "");
    }
    // Qt keeps connections by name for the whole process, so both names are given back at the end.
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// An error object that holds no error still yields a readable text, while a real error hands its
// own message through unchanged.
TEST(GetErrorText, NoErrorGivesTheFixedText) {
    EXPECT_EQ(GetErrorText(QDBusError()), SharedStrings().text(SharedText::NoErrorText));
    EXPECT_EQ(GetErrorText(QDBusError(QDBusError::AccessDenied, QStringLiteral("not yours"))), "not yours");
}

}  // namespace
}  // namespace plandrel
