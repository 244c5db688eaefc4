// Remote reboot and shutdown requests through the real ssh client to a loopback sshd
// whose forced command records what the target's shell would have run.
#include <gtest/gtest.h>

#include <QFile>

#include <chrono>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "hanging_ssh_client.h"
#include "loopback_sshd.h"
#include "service/power/remote_shutdown.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

class RemoteShutdownOverSsh : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine that cannot start the loopback sshd skips these tests instead of failing them.
        if (!sshd.startError().empty()) GTEST_SKIP() << "no loopback sshd: " << sshd.startError();
        context.ssh = sshd.clientSettings();
        // The loopback address must not count as local here, or the request would go to local
        // power control and never reach ssh.
        context.localNames = std::vector<std::string>{"this-computer"};
    }
    LoopbackSshd sshd;
    RemoteShutdownContext context;
};

TEST_F(RemoteShutdownOverSsh, RebootAndShutdownRunPosixShutdownWithTheNotice) {
    const std::string reboot = ServiceStrings().text(ServiceText::ComputerRebooting);
    const std::string shutdown = ServiceStrings().text(ServiceText::ComputerShuttingDown);
    ASSERT_FALSE(reboot.empty());
    EXPECT_TRUE(RemoteShutdown(context, "\\\\127.0.0.1", true, true, 60, reboot).ok());
    EXPECT_TRUE(RemoteShutdown(context, "127.0.0.1", false, true, 60, shutdown).ok());
    // The recorded commands are the text sent to the target, still quoted; the recorded arguments
    // below show what is left after its shell has split that text. A notice of 60 s becomes +1 in
    // both.
    EXPECT_EQ(sshd.recordedCommands(), (std::vector<std::string>{"shutdown -r +1 '" + reboot + "'",
                                                                 "shutdown -h +1 '" + shutdown + "'"}));
    EXPECT_EQ(sshd.recordedArguments(), (std::vector<std::string>{"[-r][+1][" + reboot + "]",
                                                                  "[-h][+1][" + shutdown + "]"}));
}

// The message reaches the target's shutdown as one argument, whatever it holds; none of
// its pieces runs on either side.
TEST_F(RemoteShutdownOverSsh, HostileMessageIsOneArgumentAndRunsNothing) {
    // This file appears only if one of the touch commands inside the messages really runs.
    const std::string marker = sshd.path(QStringLiteral("ran")).toStdString();
    // The first message tries separators and both forms of command substitution. The second starts
    // with a single quote to break out of the quoting, then adds a newline, a pipe and a variable.
    const std::string messages[] = {
        "Task 'Neustart' \"jetzt\"; /usr/bin/touch " + marker + "; $(/usr/bin/touch " + marker + ") `/usr/bin/touch " +
            marker + "`",
        "'; /usr/bin/touch " + marker + "; echo '\nzweite Zeile && /usr/bin/touch " + marker + " | $HOME \\ '' \"",
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(RemoteShutdown(context, "127.0.0.1", false, true, 60, message).ok());
    }
    const auto arguments = sshd.recordedArguments();
    ASSERT_EQ(arguments.size(), 2u + 1u);  // the newline splits the second record in two lines
    EXPECT_EQ(arguments[0], "[-h][+1][" + messages[0] + "]");
    EXPECT_EQ(arguments[1] + "\n" + arguments[2], "[-h][+1][" + messages[1] + "]");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
}

TEST_F(RemoteShutdownOverSsh, HostNameCannotPassForAnOption) {
    const std::string marker = sshd.path(QStringLiteral("ran")).toStdString();
    // ssh reads an argument with a leading dash as an option, and ProxyCommand would start touch
    // on this side. The name must therefore fail as a target, with no marker and no command at the
    // sshd.
    const Result<> result = RemoteShutdown(context, "-oProxyCommand=/usr/bin/touch " + marker, true, true, 60, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
    EXPECT_TRUE(sshd.recordedCommands().empty());
}

TEST_F(RemoteShutdownOverSsh, RefusedConnectionReportsSshsReason) {
    context.ssh = sshd.refusedSettings();
    const Result<> result = RemoteShutdown(context, "127.0.0.1", true, true, 60, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("Connection refused"), std::string::npos) << result.error();
    // ssh ends its message with a line break, so the error must have been trimmed to a single
    // line.
    EXPECT_EQ(result.error().find('\n'), std::string::npos);
}

TEST(RemoteShutdownTransport, MissingSshProgramIsAFailureWithAText) {
    RemoteShutdownContext context;
    context.ssh.program = "/nonexistent/ssh";
    const Result<> result = RemoteShutdown(context, "127.0.0.1", true, true, 60, "x");
    EXPECT_FALSE(result.ok());
    // The placeholder for the reason is filled with nothing, which leaves only the fixed beginning
    // of the text. The error must start with it and be longer, which shows that a reason was
    // appended.
    const std::string notStarted =
        FillPlaceholders(SharedStrings().text(SharedText::ProgramNotStarted), {"/nonexistent/ssh", ""});
    EXPECT_TRUE(result.error().starts_with(notStarted)) << result.error();
    EXPECT_GT(result.error().size(), notStarted.size()) << "the system's reason follows";
}

TEST(RemoteShutdownTransport, AStoppingServiceAbandonsARequestThatHangs) {
    testing::TempDir dir;
    RemoteShutdownContext context;
    context.ssh.program = testing::WriteHangingSshClient(dir).string();
    int asked = 0;
    // Answers no twice and yes from the third time on, so the request is already under way when
    // the stop comes.
    context.stopping = [&] { return ++asked >= 3; };

    const auto began = std::chrono::steady_clock::now();
    const Result<> result = RemoteShutdown(context, "127.0.0.1", true, true, 60, "x");
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("wurde abgebrochen, da der Dienst beendet wird"), std::string::npos)
        << result.error();
    // The marker proves that the client had started, so a running process was abandoned and not a
    // request that never began.
    EXPECT_TRUE(std::filesystem::exists(dir / "started"));
    // Exactly three means that the first yes ends the polling; a further question would raise the
    // count.
    EXPECT_EQ(asked, 3);
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace plandrel
