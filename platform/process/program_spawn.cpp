#include "platform/process/program_spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace plandrel {

namespace {

constexpr std::size_t kStackSize = 64 * 1024;
// Put back to the default in every program, ignored or not: what the service does with
// them is its own business.
constexpr int kDefaultSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE};

bool IsDisplayVariable(const char* entry) {
    return std::strncmp(entry, "DISPLAY=", 8) == 0 || std::strncmp(entry, "WAYLAND_DISPLAY=", 16) == 0;
}

// Everything the child needs, prepared by the caller: the child itself only makes system calls.
struct ChildJob {
    const char* executable;
    char* const* argv;
    char* const* environment;
    const char* workingDirectory;
    int nullDevice;
    int outputPipe;        // write end, or -1
    bool hideOutput;       // hidden and not captured: output to /dev/null
    bool resetHandlers;    // the caller has handlers, which must not run in the child
    int error;             // set by the child when a step fails
};

// `from` becomes `to` without FD_CLOEXEC, also when it already is `to`.
bool PlaceDescriptor(int from, int to) {
    if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

void DefaultDisposition(int signalNumber) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
}

int ChildMain(void* argument) {
    auto* job = static_cast<ChildJob*>(argument);
    if (job->resetHandlers) DefaultHandledSignals();
    for (const int signalNumber : kDefaultSignals) DefaultDisposition(signalNumber);
    const bool placed = ::setsid() >= 0 && PlaceDescriptor(job->nullDevice, 0) &&
                        (job->outputPipe >= 0 ? PlaceDescriptor(job->outputPipe, 1) && PlaceDescriptor(job->outputPipe, 2)
                         : job->hideOutput    ? PlaceDescriptor(job->nullDevice, 1) && PlaceDescriptor(job->nullDevice, 2)
                                              : true) &&
                        ::chdir(job->workingDirectory) == 0 && ::close_range(3, ~0U, 0) == 0;
    if (placed) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(job->executable, job->argv, job->environment);
    }
    job->error = errno ? errno : EINVAL;
    ::_exit(127);
}

}  // namespace

void DefaultHandledSignals() {
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0) continue;
        if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) DefaultDisposition(signalNumber);
    }
}

ChildEnvironment::ChildEnvironment() {
    for (char** entry = environ; *entry; ++entry) {
        full_.push_back(*entry);
        if (!IsDisplayVariable(*entry)) hidden_.push_back(*entry);
    }
    full_.push_back(nullptr);
    hidden_.push_back(nullptr);
}

ProgramSpawn::ProgramSpawn(SpawnSite site) : site_(site), nullDevice_(::open("/dev/null", O_RDWR | O_CLOEXEC)) {
    // One guard page below the stack.
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t size = kStackSize + static_cast<std::size_t>(page);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    ::mprotect(memory, static_cast<std::size_t>(page), PROT_NONE);
    stack_ = memory;
    stackSize_ = size;
}

ProgramSpawn::~ProgramSpawn() {
    if (stack_) ::munmap(stack_, stackSize_);
    if (nullDevice_ >= 0) ::close(nullDevice_);
}

SpawnedChild ProgramSpawn::spawn(const SpawnPlan& plan, const ChildEnvironment& environment) {
    SpawnedChild child;
    if (!stack_ || nullDevice_ < 0) {
        child.error = ENOMEM;
        return child;
    }
    std::vector<char*> argv;
    argv.reserve(plan.argv.size() + 1);
    for (const auto& argument : plan.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The read end stays here, non-blocking so that reading it never holds up the
    // service; the write end lives only in the child.
    int pipeEnds[2] = {-1, -1};
    const bool capture = plan.capture && !plan.visible;
    if (capture && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        child.error = errno;
        return child;
    }
    if (capture) ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);

    ChildJob job{plan.executable.c_str(), argv.data(), environment.forProgram(plan.visible), plan.workingDirectory.c_str(),
                 nullDevice_, pipeEnds[1], !plan.visible && !capture, site_ == SpawnSite::ThisProcess, 0};
    // No handler of ours may run in the child, which shares our memory until the exec.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    int flags = CLONE_VM | CLONE_VFORK | SIGCHLD;
    if (site_ == SpawnSite::Helper) flags |= CLONE_PARENT;
    char* stackTop = static_cast<char*>(stack_) + stackSize_;
    const pid_t pid = ::clone(ChildMain, stackTop, flags, &job);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (capture) ::close(pipeEnds[1]);

    child.pid = pid;
    child.error = pid < 0 ? cloneError : job.error;
    if (pid > 0 && job.error == 0 && capture) child.output = pipeEnds[0];
    else if (capture) ::close(pipeEnds[0]);
    return child;
}

}  // namespace plandrel
