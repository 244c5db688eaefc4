#pragma once
// The last step of a start: a child made with clone(CLONE_VM | CLONE_VFORK) that puts
// its standard streams, session, working directory and signals in order and becomes the
// program with execve. The caller is held only until the exec has happened or failed, and
// learns which step failed with its errno. Made in the spawn helper, the child is a child
// of the service itself (CLONE_PARENT), which therefore reaps it as any program it
// started; made in the service, it is the service's child anyway.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace plandrel {

// A start that has been checked: the file is an executable, argv is final.
struct SpawnPlan {
    std::string executable;        // the file to exec
    std::vector<std::string> argv; // argv[0] included
    std::string workingDirectory;
    bool visible = false;          // keeps the display variables and the service's output
    bool capture = false;          // standard output and error go into a pipe for the caller
};

struct SpawnedChild {
    pid_t pid = -1;   // -1: no child was made
    int error = 0;    // errno of the step that failed; with a pid, that child has ended (exit status 127)
    int output = -1;  // read end of the captured output, owned by the caller
    bool ok() const { return pid > 0 && error == 0; }
};

// The environment of a program: this process's own, without the display variables for a
// hidden program. Built from `environ` when made.
class ChildEnvironment {
public:
    ChildEnvironment();
    char* const* forProgram(bool visible) const { return visible ? full_.data() : hidden_.data(); }

private:
    std::vector<char*> full_;
    std::vector<char*> hidden_;
};

// Puts every signal that has a handler back to the default (only system calls: safe in the
// child of a start, too).
void DefaultHandledSignals();

enum class SpawnSite {
    // The service's own process: its signal handlers are put back to the default in the
    // child, which shares the service's memory until the exec.
    ThisProcess,
    // The spawn helper, which has no signal handlers: the child becomes a child of the
    // helper's parent, the service.
    Helper,
};

// Starts programs one at a time (one thread at a time may call spawn()).
class ProgramSpawn {
public:
    explicit ProgramSpawn(SpawnSite site);
    ~ProgramSpawn();
    ProgramSpawn(const ProgramSpawn&) = delete;
    ProgramSpawn& operator=(const ProgramSpawn&) = delete;

    SpawnedChild spawn(const SpawnPlan& plan, const ChildEnvironment& environment);

private:
    SpawnSite site_;
    int nullDevice_;           // /dev/null for stdin (and hidden output)
    void* stack_ = nullptr;    // the child's stack while it prepares the exec; reused
    std::size_t stackSize_ = 0;
};

}  // namespace plandrel
