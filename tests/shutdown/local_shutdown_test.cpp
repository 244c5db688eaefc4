// Local log off, reboot and power off carried out by logind: a real dbus-daemon with the
// logind mock records what the service asked for.
#include <gtest/gtest.h>

#include "platform/power/logind_power_control.h"
#include "tests/shutdown/logind_mock.h"

namespace plandrel {
namespace {

// Drives LogindPowerControl against a mocked logind and judges it by the Result it returns and, in
// most of the tests, by the calls the mock recorded. The mock is shared by the whole process, so
// SetUp resets it before a test body runs, and the tests that loop over cases reset it again for
// each case. Refusals are staged by replacing a Manager method before the request is made. The
// last test does without the fixture, because it needs a connection that was never opened rather
// than a bus.
class LocalShutdownOverLogind : public ::testing::Test {
protected:
    void SetUp() override {
        LogindMock& bus = LogindMock::instance();
        // The start error is checked before the reset, which needs a running mock to talk to. A
        // machine that cannot run the bus gets a skipped test; a mock that runs but cannot be
        // reset counts as a failure.
        if (!bus.startError().empty()) GTEST_SKIP() << "no private system bus: " << bus.startError();
        ASSERT_TRUE(bus.resetLogind());
    }
    LogindMock& bus() { return LogindMock::instance(); }
};

// The task types the dispatcher runs, each ending in exactly one logind call.
TEST_F(LocalShutdownOverLogind, TaskTypesReachTheMatchingLogindCall) {
    struct Case {
        const char* task;
        PowerAction action;
        bool force;
        const char* method;
        // Compared as a variant, so its type follows the signature the method has on the bus:
        // quint64 for "t", bool for "b", a string for the session id.
        QVariant argument;
    };
    const Case cases[] = {
        {"Reboot", PowerAction::Reboot, true, "RebootWithFlags", QVariant::fromValue(quint64(16))},
        {"Power off", PowerAction::PowerOff, true, "PowerOffWithFlags", QVariant::fromValue(quint64(16))},
        {"plain shut down, no force", PowerAction::Halt, false, "Halt", QVariant(false)},
        {"Logoff", PowerAction::LogOff, true, "TerminateSession", QVariant(QStringLiteral("c7"))},
    };
    LogindPowerControl logind(bus().bus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        // The reset drops session c7 of the previous case, so each case can add it afresh.
        ASSERT_TRUE(bus().resetLogind());
        ASSERT_TRUE(bus().addSession(QStringLiteral("c7"), QStringLiteral("seat0"), 1000, QStringLiteral("anna")));
        const Result<> result = logind.requestPowerAction(c.action, c.force);
        EXPECT_TRUE(result.ok()) << result.error();
        const auto calls = bus().calls();
        std::vector<QString> names;
        for (const auto& call : calls) {
            // GetSeat only looks something up, so it may come before the action without counting
            // as one.
            if (call.method != QLatin1String("GetSeat")) names.push_back(call.method);
        }
        // Must be an ASSERT: with no recorded action, names[0] and calls.back() below would read
        // past an empty vector.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], QString::fromLatin1(c.method));
        // Taken from the unfiltered list, so the power action also has to be the last call made,
        // after any GetSeat.
        const auto& last = calls.back();
        ASSERT_EQ(last.args.size(), 1);
        EXPECT_EQ(last.args[0], c.argument);
    }
}

// Force means "ignore inhibitors": through the *WithFlags call where logind knows the
// flag, through the plain call (which root's requests pass anyway on older logind) where
// it does not; any other refusal is final.
TEST_F(LocalShutdownOverLogind, ForcedRebootFallsBackOnlyWhenTheFlagIsUnknown) {
    struct Case {
        const char* logind;
        QString withFlagsCode;  // empty: accept
        bool unknownMethod;
        bool expectOk;
        std::vector<QString> expectCalls;
    };
    const QString invalidArgs = QStringLiteral(
        "raise dbus.exceptions.DBusException('Invalid flags parameter', name='org.freedesktop.DBus.Error.InvalidArgs')");
    const QString denied = QStringLiteral(
        "raise dbus.exceptions.DBusException('Operation denied', name='org.freedesktop.DBus.Error.AccessDenied')");
    // In the second row the replaced RebootWithFlags raises InvalidArgs after being recorded, so
    // the plain Reboot follows and succeeds: two calls, ok. In the last row AccessDenied comes
    // from the same method, but no Reboot may follow and the request fails.
    const Case cases[] = {
        {"knows the flag", {}, false, true, {"RebootWithFlags"}},
        {"rejects the flag", invalidArgs, false, true, {"RebootWithFlags", "Reboot"}},
        {"lacks the method", {}, true, true, {"Reboot"}},
        {"denies", denied, false, false, {"RebootWithFlags"}},
    };
    LogindPowerControl logind(bus().bus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logind);
        // Also undoes the previous row's replacement, since resetLogind defines RebootWithFlags as
        // an accepting no-op again.
        ASSERT_TRUE(bus().resetLogind());
        if (c.unknownMethod) {
            ASSERT_TRUE(bus().makeManagerMethodUnknown(QStringLiteral("RebootWithFlags")));
        } else if (!c.withFlagsCode.isEmpty()) {
            ASSERT_TRUE(bus().defineManagerMethod(QStringLiteral("RebootWithFlags"), QStringLiteral("t"), c.withFlagsCode));
        }
        EXPECT_EQ(logind.requestPowerAction(PowerAction::Reboot, true).ok(), c.expectOk);
        std::vector<QString> names;
        // Nothing is filtered out here, so a forced reboot that made one more recorded call of
        // whatever kind would fail the comparison.
        for (const auto& call : bus().calls()) names.push_back(call.method);
        // An unknown method is refused by the mock before it is recorded.
        EXPECT_EQ(names, c.expectCalls);
    }
}

TEST_F(LocalShutdownOverLogind, RefusalCarriesLogindsErrorNameAndMessage) {
    ASSERT_TRUE(bus().defineManagerMethod(
        QStringLiteral("PowerOffWithFlags"), QStringLiteral("t"),
        QStringLiteral("raise dbus.exceptions.DBusException('Interactive authentication required.', "
                       "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')")));
    LogindPowerControl logind(bus().bus());
    const Result<> result = logind.requestPowerAction(PowerAction::PowerOff, true);
    EXPECT_FALSE(result.ok());
    // The text is the D-Bus error name, a colon with a space, then the message, exactly as the
    // replaced method raised them.
    EXPECT_EQ(result.error(),
              "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired: Interactive authentication required.");
}

TEST_F(LocalShutdownOverLogind, LogoffWithoutActiveSessionIsRefused) {
    // The session exists, but on seat1, while the log off that succeeds above has its session on
    // seat0. A session on another seat must not be ended in its place.
    ASSERT_TRUE(bus().addSession(QStringLiteral("c1"), QStringLiteral("seat1"), 1000, QStringLiteral("anna")));
    LogindPowerControl logind(bus().bus());
    const Result<> result = logind.requestPowerAction(PowerAction::LogOff, true);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().empty());
    for (const auto& call : bus().calls()) EXPECT_NE(call.method, QStringLiteral("TerminateSession"));
}

TEST(LocalShutdownWithoutBus, UnreachableBusIsARefusalWithAText) {
    // No connection was registered under this name, so Qt hands out a disconnected object and the
    // request has to fail without a bus.
    LogindPowerControl logind(QDBusConnection(QStringLiteral("never-connected")));
    const Result<> result = logind.requestPowerAction(PowerAction::Reboot, true);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace plandrel
