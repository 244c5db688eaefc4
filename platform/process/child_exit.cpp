/*
 * Decodes the raw wait status with the system's macros; signal() gives 0 when no signal ended the
 * program.
 */
#include "platform/process/child_exit.h"

#include <sys/wait.h>

#include <cstring>

namespace plandrel {

bool ChildExit::exitedNormally() const { return WIFEXITED(waitStatus); }
int ChildExit::exitStatus() const { return WEXITSTATUS(waitStatus); }
int ChildExit::signal() const { return WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0; }

std::string SignalName(int signalNumber) {
    // The abbreviation comes without its prefix: KILL for 9.
    const char* abbreviation = ::sigabbrev_np(signalNumber);
    return std::string("SIG") + (abbreviation ? abbreviation : std::to_string(signalNumber));
}

}  // namespace plandrel
