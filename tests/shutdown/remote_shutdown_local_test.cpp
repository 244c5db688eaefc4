// A remote shutdown task whose target is this computer: logind schedules the shutdown
// with the notice and the wall message (the private bus's logind mock records it).
#include <gtest/gtest.h>

#include "common/string_table.h"
#include "platform/network/host_name.h"
#include "resources/service_text.h"
#include "platform/power/logind_power_control.h"
#include "tests/shutdown/logind_mock.h"
#include "service/power/remote_shutdown.h"

namespace plandrel {
namespace {

std::string upper(std::string text) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes above 127; the cast keeps the argument in range.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class RemoteShutdownOfThisComputer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus().startError().empty()) GTEST_SKIP() << "no private system bus: " << bus().startError();
        // The mock is shared between tests, so each one starts with a reset: the tests count
        // recorded calls from zero, and one of them redefines ScheduleShutdown.
        ASSERT_TRUE(bus().resetLogind());
        context.localPower = &logind;
        context.localNames = std::vector<std::string>{HostName(), GetLocalComputerName()};
        // A fixed present makes the due time exact, so it can be compared for equality instead of
        // within a tolerance.
        context.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); };
        context.reportToApplicationLog = [this](const std::string& text) { applicationLog.push_back(text); };
        // Any attempt to leave through ssh would fail loudly.
        context.ssh.program = "/nonexistent/ssh";
    }
    static LogindMock& bus() { return LogindMock::instance(); }

    LogindPowerControl logind{bus().bus()};
    RemoteShutdownContext context;
    std::vector<std::string> applicationLog;
};

TEST_F(RemoteShutdownOfThisComputer, SchedulesThroughLogindWithNoticeAndMessage) {
    // The literal yields two backslashes; with the capital letters it checks that such a spelling
    // is still taken for this computer.
    const std::string name = "\\\\" + upper(GetLocalComputerName());
    const Result<> reboot = RemoteShutdown(context, name, true, true, 60, "Der Computer wird neu gestartet");
    EXPECT_TRUE(reboot.ok()) << reboot.error();
    const Result<> off = RemoteShutdown(context, GetLocalComputerName(), false, true, 60, "aus");
    EXPECT_TRUE(off.ok()) << off.error();

    const auto calls = bus().calls();
    // Each request makes two calls, the wall message first and then the schedule, so index 1 is
    // the reboot's schedule and index 3 the shutdown's.
    ASSERT_EQ(calls.size(), 4u);
    // logind takes microseconds since the epoch: 1,800,000,000 s plus 60 s of notice becomes
    // 1,800,000,060,000,000. The ull suffix makes the whole calculation 64 bits wide.
    const quint64 due = (1'800'000'000ull + 60) * 1'000'000;
    EXPECT_EQ(calls[0].method, QStringLiteral("SetWallMessage"));
    EXPECT_EQ(calls[0].args, (QVariantList{QStringLiteral("Der Computer wird neu gestartet"), true}));
    EXPECT_EQ(calls[1].method, QStringLiteral("ScheduleShutdown"));
    EXPECT_EQ(calls[1].args, (QVariantList{QStringLiteral("reboot"), QVariant::fromValue(due)}));
    EXPECT_EQ(calls[3].args, (QVariantList{QStringLiteral("poweroff"), QVariant::fromValue(due)}));
    EXPECT_TRUE(applicationLog.empty());
}

TEST_F(RemoteShutdownOfThisComputer, WithoutAllowLocalNothingHappens) {
    // The fourth argument permits acting on this computer; with false the call fails before logind
    // hears of it.
    const Result<> result = RemoteShutdown(context, GetLocalComputerName(), true, false, 60, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error().empty());  // no system error to log
    EXPECT_TRUE(bus().calls().empty());
}

TEST_F(RemoteShutdownOfThisComputer, RefusalIsReportedToTheApplicationLog) {
    // Redefines the mock's method to raise a D-Bus error. The signature st means a string and an
    // unsigned 64-bit number, the action and due time.
    ASSERT_TRUE(bus().defineManagerMethod(
        QStringLiteral("ScheduleShutdown"), QStringLiteral("st"),
        QStringLiteral("raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')")));
    const Result<> result = RemoteShutdown(context, GetLocalComputerName(), true, true, 60, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "org.freedesktop.DBus.Error.AccessDenied: Access denied");
    ASSERT_EQ(applicationLog.size(), 1u);
    // The result carries the bare D-Bus error, while the application log gets it inside a sentence
    // from the service's texts.
    EXPECT_EQ(applicationLog[0], FillPlaceholders(ServiceStrings().text(ServiceText::LogindRefusedReboot),
                                                  {"org.freedesktop.DBus.Error.AccessDenied: Access denied"}));
}

}  // namespace
}  // namespace plandrel
