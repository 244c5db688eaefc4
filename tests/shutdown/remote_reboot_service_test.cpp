// A Remote Reboot task in a real zorbex run: the request goes through the real ssh client
// to the loopback sshd, and the ping check that follows finds 127.0.0.1 up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "common/string_table.h"
#include "hanging_ssh_client.h"
#include "loopback_sshd.h"
#include "tests/common/service_run.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::Config;
using testing::LogEntries;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::WaitFor;

constexpr int kTaskRemoteReboot = 4;

// The transport setting beside zorbex that sends "127.0.0.1" to the test sshd.
std::string TransportSetting(const SshSettings& ssh) {
    std::string text = "# the loopback sshd of this test\n";
    for (const std::string& option : ssh.extraOptions) text += "option=" + option + "\n";
    return text;
}

TEST(RemoteRebootService, RequestIsRecordedByTheTargetAndTheFirstCheckFindsItUp) {
    LoopbackSshd sshd;
    if (!sshd.startError().empty()) GTEST_SKIP() << "no loopback sshd: " << sshd.startError();

    ServiceInstall install;
    install.write("ssh_transport.conf", TransportSetting(sshd.clientSettings()));
    // Every 3 s a new request and a new check start; only the first of each is asserted.
    install.write("config.xml", Config(Task("Neustart", "127.0.0.1", "", kTaskRemoteReboot, 1, 3)));

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    const auto log = install / "log.xml";
    const auto firstFrom = [&](const std::string& source) -> std::optional<std::string> {
        for (const std::string& entry : LogEntries(log))
            if (entry.rfind(source + "|", 0) == 0) return entry;
        return std::nullopt;
    };

    ASSERT_TRUE(WaitFor([&] { return firstFrom("Neustart").has_value(); }, 15s)) << ReadFile(install / "stderr.txt");
    const auto requested = std::chrono::steady_clock::now();
    EXPECT_EQ(firstFrom("Neustart"), "Neustart|" + ServiceStrings().text(ServiceText::Executed))
        << ReadFile(install / "stderr.txt");
    const auto commands = sshd.recordedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "shutdown -r +1 '" + ServiceStrings().text(ServiceText::ComputerRebooting) + "'");
    EXPECT_EQ(sshd.recordedArguments().front(),
              "[-r][+1][" + ServiceStrings().text(ServiceText::ComputerRebooting) + "]");

    ASSERT_TRUE(WaitFor([&] { return firstFrom("127.0.0.1").has_value(); }, 30s)) << ReadFile(install / "stderr.txt");
    const auto checked = std::chrono::steady_clock::now() - requested;
    EXPECT_EQ(firstFrom("127.0.0.1"), "127.0.0.1|ip success" + ServiceStrings().text(ServiceText::ComputerIsOn));
    // The check waits its 20 seconds; the log is polled, so allow for the polling and a tick.
    EXPECT_GE(checked, 18s);
    EXPECT_LE(checked, 24s);

    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
}

// systemd waits for a stop only so long; a request to a target that does not answer must
// not hold the service until ssh's own time limit.
TEST(RemoteRebootService, StopDuringARequestThatHangsEndsTheServicePromptly) {
    ServiceInstall install;
    install.write("ssh_transport.conf", "program=" + testing::WriteHangingSshClient(install).string() + "\n");
    install.write("config.xml", Config(Task("Neustart", "127.0.0.1", "", kTaskRemoteReboot, 1, 3)));

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(install / "started"); }, 15s))
        << ReadFile(install / "stderr.txt");
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(5s), 0);

    const auto entries = LogEntries(install / "log.xml");
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.back(), "zorbex|" + ServiceStrings().text(ServiceText::ServiceStopped));
    // The request that was cut off is logged as failed, with the reason.
    const std::string& request = entries[entries.size() - 2];
    EXPECT_EQ(request.rfind("Neustart|", 0), 0u) << request;
    EXPECT_NE(request.find("wurde abgebrochen, da der Dienst beendet wird"), std::string::npos) << request;
}

}  // namespace
}  // namespace plandrel
