#include "platform/process/posix_program_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process/argument_split.h"

extern char** environ;

namespace plandrel {

DocumentStartCode DocumentStartCodeForErrno(int error) {
    switch (error) {
    case ENOENT: return StartFileNotFound;
    case ENOTDIR: return StartPathNotFound;
    case EACCES:
    case EPERM: return StartAccessDenied;
    case ENOMEM: return StartOutOfMemory;
    case ENOEXEC: return StartBadExecutable;
    case ETXTBSY: return StartSharingViolation;
    default: return StartUnknownError;
    }
}

namespace {

ProgramStartResult FailedWithErrno(int error) {
    char buffer[200] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    return ProgramNotStarted(DocumentStartCodeForErrno(error), strerror_r(error, buffer, sizeof buffer));
}

bool IsDisplayVariable(const char* entry) {
    return std::strncmp(entry, "DISPLAY=", 8) == 0 || std::strncmp(entry, "WAYLAND_DISPLAY=", 16) == 0;
}

// A missing file is "file not found" only when its folder exists; otherwise the path
// itself is wrong.
DocumentStartCode MissingFileCode(const std::filesystem::path& file) {
    struct stat parent {};
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (::stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) return StartPathNotFound;
    return StartFileNotFound;
}

class SpawnSetup {
public:
    // `outputPipe`: the write end that becomes the program's stdout and stderr (-1: none).
    // `nullDevice`: /dev/null open for reading and writing (-1: the child opens it). The
    // parent waits while the child prepares its descriptors, so a dup2 of one kept open
    // here is cheaper for a burst of starts than an open in every child.
    SpawnSetup(bool visible, const std::filesystem::path& workingDirectory, int outputPipe, int nullDevice) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        const auto toNull = [&](int fd, int flags) {
            if (nullDevice >= 0) posix_spawn_file_actions_adddup2(&actions_, nullDevice, fd);
            else posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
        };
        toNull(0, O_RDONLY);
        if (outputPipe >= 0) {
            posix_spawn_file_actions_adddup2(&actions_, outputPipe, 1);
            posix_spawn_file_actions_adddup2(&actions_, outputPipe, 2);
        } else if (!visible) {
            toNull(1, O_WRONLY);
            toNull(2, O_WRONLY);
        }
        posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str());
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

PosixProgramLauncher::PosixProgramLauncher(std::string searchPath)
    : searchPath_(std::move(searchPath)), nullDevice_(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}

PosixProgramLauncher::~PosixProgramLauncher() {
    ReapExited();
    if (nullDevice_ >= 0) ::close(nullDevice_);
}

std::string PosixProgramLauncher::findInPath(const std::string& name) const {
    std::size_t begin = 0;
    while (begin <= searchPath_.size()) {
        auto end = searchPath_.find(':', begin);
        if (end == std::string::npos) end = searchPath_.size();
        const std::string folder = searchPath_.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty()) continue;  // an empty entry would mean the current directory
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ProgramStartResult PosixProgramLauncher::Launch(const ProgramStart& start) {
    // No reaping here: how a program ended is collected only by CollectExited().
    std::vector<std::string> arguments;
    if (start.parameters) {
        auto split = SplitArguments(*start.parameters);
        if (!split) return ProgramNotStarted(StartUnknownError);
        arguments = std::move(*split);
    }
    if (start.file.empty()) return FailedWithErrno(ENOENT);

    std::filesystem::path file;
    if (start.file.find('/') == std::string::npos) {
        // A bare name is a program on the search path, as in a shell.
        file = findInPath(start.file);
        if (file.empty()) return FailedWithErrno(ENOENT);
    } else {
        file = std::filesystem::path(start.file);
        if (file.is_relative()) file = start.workingDirectory / file;
    }

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        const int error = errno;
        const ProgramStartResult failed = FailedWithErrno(error);
        if (error == ENOENT) return ProgramNotStarted(MissingFileCode(file), failed.error());
        return failed;
    }

    const bool executable = S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0;
    if (executable) {
        std::vector<std::string> argv{file.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return spawn(file.string(), argv, start);
    }

    // A document (or a folder): the desktop's opener decides what shows it.
    const std::string opener = findInPath("xdg-open");
    if (opener.empty()) return ProgramNotStarted(StartNoAssociation);
    ProgramStartResult started = spawn(opener, {opener, file.string()}, start);
    if (started) started.value().throughOpener = true;
    return started;
}

ProgramStartResult PosixProgramLauncher::spawn(const std::string& executable, const std::vector<std::string>& argv,
                                const ProgramStart& start) {
    std::vector<char*> argPointers;
    argPointers.reserve(argv.size() + 1);
    for (const auto& argument : argv) argPointers.push_back(const_cast<char*>(argument.c_str()));
    argPointers.push_back(nullptr);

    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (start.visible || !IsDisplayVariable(*entry)) environment.push_back(*entry);
    environment.push_back(nullptr);

    // The read end stays with us, non-blocking so that reading it never holds up the
    // service; the write end lives only in the child.
    int pipeEnds[2] = {-1, -1};
    const bool capture = start.captureOutput && !start.visible;
    if (capture && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return FailedWithErrno(errno);
    // The pipe keeps the system's size: the reader makes it roomy once the program shows
    // that it writes much, so a program that writes little costs no resize.
    if (capture) ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);

    const SpawnSetup setup(start.visible, start.workingDirectory, pipeEnds[1], nullDevice_);
    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attributes(), argPointers.data(), environment.data());
    if (capture) ::close(pipeEnds[1]);
    if (error != 0) {
        if (capture) ::close(pipeEnds[0]);
        return FailedWithErrno(error);
    }
    children_.push_back(pid);
    return ProgramStarted(pid, pipeEnds[0]);
}

std::vector<ChildExit> PosixProgramLauncher::CollectExited() {
    std::vector<ChildExit> exited;
    // Ended children are looked at without reaping them, and ours taken one by one: a call
    // costs a few system calls per program that ended, not one per program still running
    // (a thousand of them after a burst of starts).
    while (!children_.empty()) {
        siginfo_t ended{};
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            break;  // no children at all: the look at each one below says which are gone
        }
        if (ended.si_pid == 0) return exited;  // none has ended
        const auto ours = std::find(children_.begin(), children_.end(), ended.si_pid);
        // A child of another part of the program (ssh) is left to it: ours are asked for
        // one by one then.
        if (ours == children_.end()) break;
        int status = 0;
        if (::waitpid(ended.si_pid, &status, WNOHANG) == ended.si_pid) exited.push_back({ended.si_pid, status});
        children_.erase(ours);
    }
    std::erase_if(children_, [&exited](pid_t pid) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) exited.push_back({pid, status});
        return result == pid || (result < 0 && errno == ECHILD);
    });
    return exited;
}

std::size_t PosixProgramLauncher::ReapExited() {
    CollectExited();
    return children_.size();
}

}  // namespace plandrel
