// The real zorbex with everything that used to hold up its one thread at once: a mail
// server that takes the connection and never greets, an ssh that never returns, and a
// task that fails every 3 s. A one-second task must keep its cadence, and a stop must end
// the service at once, start nothing more and say which mails it dropped.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "common/string_table.h"
#include "resources/service_text.h"
#include "smtp_sink_process.h"
#include "tests/common/service_run.h"
#include "tests/shutdown/hanging_ssh_client.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::LogEntries;
using testing::NoGreetingPort;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::WaitFor;

std::vector<double> Stamps(const std::filesystem::path& file) {
    std::vector<double> stamps;
    std::ifstream in(file);
    for (double at = 0; in >> at;) stamps.push_back(at);
    return stamps;
}

std::size_t CountLines(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST(ZorbexNeverStalls, OneSecondCadenceThroughHangingMailAndSshThenAPromptStop) {
    NoGreetingPort silent;
    ServiceInstall install;
    const auto stampFile = install / "stamps";
    const auto takt = install.write("takt.sh", "#!/bin/sh\ndate +%s.%N >> '" + stampFile.string() + "'\n");
    std::filesystem::permissions(takt, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const auto ssh = testing::WriteHangingSshClient(install);
    install.write("ssh_transport.conf", "program=" + ssh.string() + "\n");

    const std::string tasks = Task("Takt", takt.string(), "", 0, 1, 1) +
                              Task("Kaputt", (install / "no-such-program").string(), "", 0, 1, 3) +
                              Task("Fern", "192.0.2.1", "", 4, 1, 3);
    install.write("config.xml",
                  "<settings><front_settings><mail_subject>Störung</mail_subject><mail_text>&lt;TASKNAME&gt;</mail_text>"
                  "</front_settings><smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
                      silent.serverName() +
                      "</servername><authentify>0</authentify></server></servers>"
                      "<recievers><reciever>a@firma.example</reciever></recievers></smtp><task_list>" +
                      tasks + "</task_list></settings>");

    ServiceRun run(install.path());
    ASSERT_GT(run.pid(), 0);
    // Long enough for several alerts to queue behind the first one's 10 s connect limit.
    ASSERT_TRUE(WaitFor([&] { return Stamps(stampFile).size() >= 12; }, 30s)) << ReadFile(install / "stderr.txt");

    const auto stamps = Stamps(stampFile);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const double gap = stamps[i] - stamps[i - 1];
        EXPECT_GE(gap, 0.5) << "start " << i << " came in a burst";
        EXPECT_LE(gap, 1.5) << "start " << i << " was held up";
    }

    const auto stopAt = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(5s), 0);
    EXPECT_LE(std::chrono::steady_clock::now() - stopAt, 1500ms) << "the stop waited for mail or ssh";

    const auto entries = LogEntries(install / "log.xml");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "zorbex|" + ServiceStrings().text(ServiceText::ServiceStopped));
    // The requests still hanging were ended and logged as failed, before the stop entry.
    const auto remoteFailed = std::count(entries.begin(), entries.end(), "Fern|" + ServiceStrings().text(ServiceText::ShutdownFailed));
    EXPECT_GE(remoteFailed, 3);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Fern|" + ServiceStrings().text(ServiceText::Executed)), 0);

    // Nothing started after the stop: the stamps stay as they were once the last child ran.
    std::this_thread::sleep_for(1500ms);
    const auto afterStop = Stamps(stampFile);
    const double stopWall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
    EXPECT_LE(std::count_if(afterStop.begin(), afterStop.end(), [&](double at) { return at > stopWall + 0.1; }), 0);

    // Every alert that did not go out is named, never dropped silently.
    const std::string stderrText = ReadFile(install / "stderr.txt");
    const std::string dropped = ServiceStrings().text(ServiceText::MailDroppedWhileStopping);
    EXPECT_GE(CountLines(stderrText, dropped.substr(0, dropped.find("%1"))), 2u) << stderrText;
}

}  // namespace
}  // namespace plandrel
