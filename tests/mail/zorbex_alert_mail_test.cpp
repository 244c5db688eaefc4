// The real zorbex with a failing program task and an SMTP server on loopback: every
// failure reaches every receiver, one message each.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "smtp_sink_process.h"
#include "temp_folder.h"

extern char** environ;

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::SmtpSink;
using testing::TempFolder;

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ZorbexAlertMail, FailingProgramTaskMailsEveryReceiverOnce) {
    TempFolder folder;
    const auto install = folder.path() / "install";
    std::filesystem::create_directories(install);
    for (const char* file : {"zorbex", "liblonticker.so"})
        std::filesystem::copy_file(std::filesystem::path(PLANDREL_BIN_DIR) / file, install / file);
    auto sink = SmtpSink::Start(folder.path() / "sink");
    ASSERT_TRUE(sink);
    std::ofstream(install / "config.xml")
        << "<settings><front_settings><mail_subject>Plandrel Störung</mail_subject>"
           "<mail_text>Der Task &lt;TASKNAME&gt; ist fehlgeschlagen.</mail_text></front_settings>"
           "<smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
               sink->serverName() +
               "</servername><authentify>0</authentify></server></servers><recievers>"
               "<reciever>a@firma.example</reciever><reciever>b@firma.example</reciever></recievers></smtp>"
               "<task_list><task><name>Kaputt</name><exe>" +
               (folder.path() / "no-such-program").string() +
               "</exe><param></param><visible>0</visible><type>0</type><flag>1</flag>"
               "<interval><sec>1</sec><min>0</min><hour>0</hour></interval>"
               "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start>"
               "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>"
               "</task_list></settings>";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (install / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::string program = (install / "zorbex").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (sink->messageCount() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) != pid; ++i) std::this_thread::sleep_for(50ms);
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    auto mails = sink->messages();
    ASSERT_GE(mails.size(), 2u) << ReadText(install / "stderr.txt");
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
