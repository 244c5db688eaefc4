#pragma once
// The scheduler as an administrator meets it: a copy of build/bin with a config.xml,
// zorbex started without arguments, its log.xml read back, stopped with SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/xml_document.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace plandrel::testing {

inline std::string Task(const std::string& name, const std::string& exe, const std::string& param, int type, int flag,
                        int intervalSeconds) {
    const std::string interval = "<interval><sec>" + std::to_string(intervalSeconds) + "</sec><min>0</min><hour>0</hour></interval>";
    return "<task><name>" + name + "</name><exe>" + exe + "</exe><param>" + param + "</param><visible>0</visible><type>" +
           std::to_string(type) + "</type><flag>" + std::to_string(flag) + "</flag>" + interval +
           "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop>"
           "<day>1,1,1,1,1,1,1</day></task>";
}

// `task` (as Task() writes it) with the optional elements `extra` after its day list.
inline std::string WithElements(const std::string& task, const std::string& extra) {
    return task.substr(0, task.size() - std::string("</task>").size()) + extra + "</task>";
}

inline std::string Config(const std::string& tasks) {
    return "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/></servers>"
           "<recievers/></smtp><task_list>" + tasks + "</task_list></settings>";
}

// The entries of log.xml as "source|msg".
inline std::vector<std::string> LogEntries(const std::filesystem::path& file) {
    std::vector<std::string> entries;
    xml::Document document;
    if (!document.load(file)) return entries;
    for (const auto entry : document.selectNodes("/log/entry"))
        entries.push_back(entry.selectSingleNode("source").text() + "|" + entry.selectSingleNode("msg").text());
    return entries;
}

// A program directory holding copies of the built zorbex, its timer library and its mail
// module.
class ServiceInstall : public TempDir {
public:
    ServiceInstall() {
        for (const char* file : {"zorbex", "liblonticker.so", "libplandrel_mail.so"})
            std::filesystem::copy_file(std::filesystem::path(PLANDREL_BIN_DIR) / file, path() / file);
    }
};

class ServiceRun {
public:
    // Standard error goes to `stderrName` in the install folder.
    explicit ServiceRun(const std::filesystem::path& install, const std::string& stderrName = "stderr.txt") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (install / stderrName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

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
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A shell command line (arguments already quoted) run to its end, its output kept in
// `scratch`.
inline CliResult RunCommandLine(const std::string& command, const std::filesystem::path& scratch) {
    const auto out = scratch / "out.txt";
    const auto err = scratch / "err.txt";
    const int raw = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// "zorbex <arguments>" from an install folder.
inline CliResult RunZorbex(const std::filesystem::path& install, const std::string& arguments,
                           const std::filesystem::path& scratch) {
    return RunCommandLine((install / "zorbex").string() + " " + arguments, scratch);
}

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace plandrel::testing
