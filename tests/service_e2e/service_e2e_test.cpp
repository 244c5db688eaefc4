// The scheduler as an administrator meets it: a copy of build/bin with a config.xml,
// zorbex started without arguments, stopped with SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "common/xml_document.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TempDir;

std::string Task(const std::string& name, const std::string& exe, const std::string& param, int type, int flag,
                 int intervalSeconds) {
    const std::string interval = "<interval><sec>" + std::to_string(intervalSeconds) + "</sec><min>0</min><hour>0</hour></interval>";
    return "<task><name>" + name + "</name><exe>" + exe + "</exe><param>" + param + "</param><visible>0</visible><type>" +
           std::to_string(type) + "</type><flag>" + std::to_string(flag) + "</flag>" + interval +
           "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop>"
           "<day>1,1,1,1,1,1,1</day></task>";
}

std::string Config(const std::string& tasks) {
    return "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/></servers>"
           "<recievers/></smtp><task_list>" + tasks + "</task_list></settings>";
}

// The entries of log.xml as "source|msg".
std::vector<std::string> LogEntries(const std::filesystem::path& file) {
    std::vector<std::string> entries;
    xml::Document document;
    if (!document.load(file)) return entries;
    for (const auto entry : document.selectNodes("/log/entry"))
        entries.push_back(entry.selectSingleNode("source").text() + "|" + entry.selectSingleNode("msg").text());
    return entries;
}

class ServiceRun {
public:
    explicit ServiceRun(const std::filesystem::path& install) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (install / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string program = (install / "zorbex").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        // Run from somewhere else: the service must find config.xml beside itself.
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ServiceRun() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Exit status, or -1 when it did not end in time.
    int wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class ServiceEndToEnd : public ::testing::Test {
protected:
    ServiceEndToEnd() {
        for (const char* file : {"zorbex", "liblonticker.so"})
            std::filesystem::copy_file(std::filesystem::path(PLANDREL_BIN_DIR) / file, install_ / file);
    }
    TempDir install_;
    TempDir work_;
};

TEST_F(ServiceEndToEnd, RunsProgramTasksLogsOutcomesAndStopsOnSigterm) {
    const auto marks = work_ / "marks";
    const auto script = work_.write("mark.sh", "#!/bin/sh\necho run >> \"$1\"\n");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    install_.write("config.xml", Config(Task("Mark", script.string(), marks.string(), 0, 1, 1) +
                                        Task("Ghost", (work_ / "no-such-program").string(), "", 0, 1, 1)));

    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    const auto log = install_ / "log.xml";
    auto count = [&](const std::string& entry) {
        const auto entries = LogEntries(log);
        return std::count(entries.begin(), entries.end(), entry);
    };
    EXPECT_TRUE(WaitFor([&] { return count("Mark|Ausgeführt") >= 2 && count("Ghost|Die angegebene Datei wurde nicht gefunden") >= 1; },
                        30s))
        << ReadFile(install_ / "stderr.txt");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marks).find("run\nrun\n") != std::string::npos; }, 10s));

    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestartet]"), 1);
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestopt]"), 1);
    EXPECT_EQ(LogEntries(log).back(), "zorbex| [plandrel Dienst gestopt]");

    const auto stderrText = ReadFile(install_ / "stderr.txt");
    EXPECT_NE(stderrText.find("Mark: Ausgeführt"), std::string::npos) << "log entries are mirrored on stderr";

    // Nothing runs after the stop.
    const auto runsAtStop = ReadFile(marks);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(ReadFile(marks), runsAtStop);
}

TEST_F(ServiceEndToEnd, EmptyTaskListEndsTheProcessWithAFailureAnd138) {
    install_.write("config.xml", Config(""));
    ServiceRun run(install_.path());
    const int status = run.wait(20s);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    const auto entries = LogEntries(install_ / "log.xml");
    EXPECT_EQ(entries, std::vector<std::string>{"Plandrel|Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist."});
}

TEST_F(ServiceEndToEnd, UnusableMailSettingsAreLoggedAndStopTheStartedService) {
    const std::string tasks = Task("Mark", "/bin/true", "", 0, 1, 3600);
    install_.write("config.xml",
                   "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                   "<server><servername>127.0.0.1</servername><authentify>vielleicht</authentify></server></servers>"
                   "<recievers><reciever>admin@beispiel.de</reciever></recievers></smtp><task_list>" +
                       tasks + "</task_list></settings>");
    ServiceRun run(install_.path());
    const int status = run.wait(20s);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    const auto entries = LogEntries(install_ / "log.xml");
    ASSERT_EQ(entries.size(), 3u) << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(entries[0].rfind("Plandrel|Der folgende Fehler ist aufgetreten:", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], "zorbex| [plandrel Dienst gestartet]");
    EXPECT_EQ(entries[2], "zorbex| [plandrel Dienst gestopt]");
}

}  // namespace
}  // namespace plandrel
