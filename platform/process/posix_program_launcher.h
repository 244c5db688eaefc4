#pragma once
// ProgramLauncher on Linux: posix_spawn without a shell (cheap even from a large
// process, unlike fork), the program in a session of its own so that our stop signal
// never reaches it, stdin on /dev/null, our other descriptors closed. A file that exists
// but is not executable is a document and goes to the desktop's opener, xdg-open.
// Started programs are reaped by CollectExited(), which the service calls whenever a
// child exits, so none of them stays a zombie; it hands back how each one ended.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/process/child_exit.h"
#include "platform/process/program_launcher.h"

namespace plandrel {

// errno of a failed start -> document-start code.
DocumentStartCode DocumentStartCodeForErrno(int error);

class PosixProgramLauncher final : public ProgramLauncher {
public:
    // `searchPath` is where bare program names and the document opener are looked up
    // (the service passes its own PATH).
    explicit PosixProgramLauncher(std::string searchPath);
    ~PosixProgramLauncher() override;
    PosixProgramLauncher(const PosixProgramLauncher&) = delete;
    PosixProgramLauncher& operator=(const PosixProgramLauncher&) = delete;

    ProgramStartResult Launch(const ProgramStart& start) override;

    // Reaps every started program that has exited and says how each one ended.
    std::vector<ChildExit> CollectExited();
    // Reaps as above; returns how many are still running.
    std::size_t ReapExited();
    const std::vector<pid_t>& running() const { return children_; }

private:
    std::string findInPath(const std::string& name) const;
    ProgramStartResult spawn(const std::string& executable, const std::vector<std::string>& argv, const ProgramStart& start);

    std::string searchPath_;
    std::vector<pid_t> children_;
    int nullDevice_;  // /dev/null for the children's stdin (and hidden output); -1: none
};

}  // namespace plandrel
