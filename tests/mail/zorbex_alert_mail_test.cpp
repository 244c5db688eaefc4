// The real zorbex with a failing program task and an SMTP server on loopback: every
// failure reaches every receiver, one message each.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "smtp_sink_process.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::SmtpSink;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;

TEST(ZorbexAlertMail, FailingProgramTaskMailsEveryReceiverOnce) {
    TempDir folder;
    ServiceInstall install;
    auto sink = SmtpSink::Start(folder.path() / "sink");
    ASSERT_TRUE(sink);
    install.write("config.xml",
                  "<settings><front_settings><mail_subject>Plandrel Störung</mail_subject>"
                  "<mail_text>Der Task &lt;TASKNAME&gt; ist fehlgeschlagen.</mail_text></front_settings>"
                  "<smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
                      sink->serverName() +
                      "</servername><authentify>0</authentify></server></servers><recievers>"
                      "<reciever>a@firma.example</reciever><reciever>b@firma.example</reciever></recievers></smtp>"
                      "<task_list>" +
                      Task("Kaputt", (folder.path() / "no-such-program").string(), "", 0, 1, 1) +
                      "</task_list></settings>");

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    WaitFor([&] { return sink->messageCount() >= 2; }, 30s);
    ::kill(run.pid(), SIGTERM);
    if (run.wait(20s) < 0) {  // never read the sink while zorbex may still send
        ::kill(run.pid(), SIGKILL);
        run.wait(5s);
    }

    auto mails = sink->messages();
    ASSERT_GE(mails.size(), 2u) << ReadFile(install / "stderr.txt");
    // A failure's alert goes out within one event, so a stop never splits a pair.
    EXPECT_EQ(mails.size() % 2, 0u);
    EXPECT_EQ(sink->connectionCount(), static_cast<int>(mails.size()));
    for (std::size_t i = 0; i < mails.size(); ++i) {
        EXPECT_EQ(mails[i].rcptTos, std::vector<std::string>{i % 2 == 0 ? "a@firma.example" : "b@firma.example"});
        EXPECT_EQ(mails[i].subject, "Plandrel Störung");
        EXPECT_EQ(mails[i].body, "Der Task \"Kaputt\" ist fehlgeschlagen.");
    }
}

}  // namespace
}  // namespace plandrel
