/*
 * Writes a crontab and two empty job folders, runs cron on them in a mount namespace and stops it
 * again with the object. The constructor prepares the files, spawns the child and polls until it
 * has become cron; the destructor ends and reaps it. pid_ links the two: above 0 it is a child
 * still to be reaped, -1 means there is none.
 */
#include "bench/service/private_cron.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace plandrel::bench {

PrivateCron::PrivateCron(const std::filesystem::path& folder, int entries, int hour) {
    namespace fs = std::filesystem;
    const fs::path cronD = folder / "cron.d", crontab = folder / "crontab", spool = folder / "crontabs";
    fs::create_directories(cronD);
    fs::create_directories(spool);
    {
        std::ofstream out(crontab);
        out << "SHELL=/bin/sh\nPATH=/usr/bin:/bin\n";
        // The minute wraps at 60: with hour 12, entry 61 is due at 12:01.
        for (int i = 0; i < entries; ++i) out << (i % 60) << ' ' << hour << " * * * root /bin/true " << i << '\n';
    }
    // cron ignores a crontab that group or others may write.
    ::chmod(crontab.c_str(), 0644);
    ::chmod(cronD.c_str(), 0755);
    ::chmod(spool.c_str(), 01730);
    // pid_ is still -1 here, so the destructor has nothing to stop.
    if (::access("/usr/sbin/cron", X_OK) != 0) return;

    // unshare makes the namespace and execs the shell, which execs cron: one pid throughout.
    const std::string script = "set -e; mount --make-rprivate /; mount --bind '" + cronD.string() +
                               "' /etc/cron.d; mount --bind '" + crontab.string() + "' /etc/crontab; mount --bind '" +
                               spool.string() + "' /var/spool/cron/crontabs; exec /usr/sbin/cron -f";
    const std::string errors = (folder / "cron.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {"unshare", "-m", "/bin/sh", "-c", script.c_str(), nullptr};
    // posix_spawnp returns the error number, and pid_ is not reliable after a failure, hence the
    // reset.
    if (posix_spawnp(&pid_, "unshare", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) return;
    // Wait (bounded) until the shell has become cron, or has given up.
    for (int i = 0; i < 50; ++i) {
        std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
        std::string name;
        if (comm >> name && name == "cron") return;
        int status = 0;
        // This call has reaped the child. pid_ must be cleared, or the destructor would signal a
        // number the system may have given to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateCron::~PrivateCron() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Up to 2 s (100 times 20 ms) to end by itself before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace plandrel::bench
