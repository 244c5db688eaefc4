#pragma once
// How a started program ended, as waitpid() reported it.

#include <sys/types.h>

#include <string>

namespace plandrel {

struct ChildExit {
    pid_t pid = -1;
    int waitStatus = 0;  // raw status of waitpid()

    bool exitedNormally() const;
    int exitStatus() const;  // valid when exitedNormally()
    int signal() const;      // the ending signal otherwise
};

// "SIGKILL" for 9; "SIG<number>" for a number the system has no name for.
std::string SignalName(int signalNumber);

}  // namespace plandrel
