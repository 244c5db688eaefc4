// A stop must not wait for a mail server that hangs: the real zorbex, a failing task, and
// a server that takes the connection but never greets, or never answers a message.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "common/string_table.h"
#include "smtp_sink_process.h"
#include "tests/common/service_run.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::LogEntries;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::NoGreetingPort;
using testing::Task;
using testing::WaitFor;

// A failing task whose alert goes to `serverName`.
std::string AlertConfig(const std::string& serverName, const std::string& failingTask) {
    return "<settings><front_settings><mail_subject>Störung</mail_subject><mail_text>&lt;TASKNAME&gt;</mail_text>"
           "</front_settings><smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
           serverName +
           "</servername><authentify>0</authentify></server></servers>"
           "<recievers><reciever>a@firma.example</reciever></recievers></smtp><task_list>" +
           failingTask + "</task_list></settings>";
}

TEST(ZorbexStopDuringMail, AStopEndsTheServiceWhileTheMailServerHangs) {
    NoGreetingPort silent;
    ServiceInstall install;
    const std::string failing = Task("Kaputt", (install / "no-such-program").string(), "", 0, 1, 1);
    install.write("config.xml", AlertConfig(silent.serverName(), failing));

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    const auto log = install / "log.xml";
    const auto failed = [&] {
        for (const std::string& entry : LogEntries(log))
            if (entry.rfind("Kaputt|", 0) == 0) return true;
        return false;
    };
    // The failure is logged, then its alert waits for the server's greeting.
    ASSERT_TRUE(WaitFor(failed, 15s)) << ReadFile(install / "stderr.txt");
    ASSERT_TRUE(silent.waitForCaller(30s)) << "the alert never reached the server";
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(5s), 0);
    const auto entries = LogEntries(log);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "zorbex|" + ServiceStrings().text(ServiceText::ServiceStopped));
}

// A server that has the whole message but never answers it: the mail in transfer may use
// its grace, and the stop still ends within the 10 s a stop is given.
TEST(ZorbexStopDuringMail, AStopEndsWithinTenSecondsWhileAServerStallsAfterTheMessage) {
    testing::TempDir mailbox;
    testing::SmtpSinkOptions stalling;
    stalling.stallAfterData = true;
    const auto sink = testing::SmtpSink::Start(mailbox.path(), stalling);
    ASSERT_TRUE(sink);
    ServiceInstall install;
    install.write("config.xml",
                  AlertConfig(sink->serverName(), Task("Kaputt", (install / "no-such-program").string(), "", 0, 1, 1)));

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(mailbox / "data-received"); }, 30s))
        << ReadFile(install / "stderr.txt");
    const auto stopAt = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
    EXPECT_LE(std::chrono::steady_clock::now() - stopAt, 10s) << "a stop is given 10 s";
    // The mail given up is named.
    const std::string cutOff = ServiceStrings().text(ServiceText::MailCutOffInTransfer);
    EXPECT_NE(ReadFile(install / "stderr.txt").find(cutOff), std::string::npos) << ReadFile(install / "stderr.txt");
}

}  // namespace
}  // namespace plandrel
