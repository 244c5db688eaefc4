#pragma once
// Starting a task's program or document, the way the scheduler's dispatcher needs it:
// one call that returns at once with what became of the start. A failed start carries
// a document-start code, the number the service's start error texts are looked up by
// (see ShellExecuteErrorText), and the system's own words when a system call failed.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace plandrel {

enum DocumentStartCode : int {
    StartUnknownError = 0,
    StartFileNotFound = 2,
    StartPathNotFound = 3,
    StartAccessDenied = 5,
    StartOutOfMemory = 8,
    StartBadExecutable = 11,
    StartSharingViolation = 26,
    StartNoAssociation = 31,
};

struct ProgramStart {
    std::string file;                       // program or document, as stored in the task
    std::optional<std::string> parameters;  // none: the program gets no arguments at all
    std::filesystem::path workingDirectory; // the service's own program directory
    bool visible = false;                   // hidden programs get no terminal and no display
    // A hidden program's standard output and error go into one pipe whose read end the
    // caller gets (instead of /dev/null). Visible programs keep the service's streams.
    bool captureOutput = false;
};

// What runs after a start, for a caller that follows the program until it ends.
struct StartedProgram {
    pid_t pid = -1;                // the started process, when the launcher can tell
    bool throughOpener = false;    // a document handed to the desktop's opener: `pid` is the opener
    int output = -1;               // read end of the captured output (non-blocking), owned by the caller
};

// What became of a start. A failure's code is its DocumentStartCode (not an errno; 0 is
// StartUnknownError), its error the system's words for the failed call, empty when none failed.
using ProgramStartResult = Result<StartedProgram>;

inline ProgramStartResult ProgramStarted(pid_t pid = -1, int output = -1) {
    return ProgramStartResult::success({pid, false, output});
}
inline ProgramStartResult ProgramNotStarted(DocumentStartCode code, std::string systemText = {}) {
    return ProgramStartResult::failure(code, std::move(systemText));
}
inline DocumentStartCode StartCodeOf(const ProgramStartResult& result) {
    return static_cast<DocumentStartCode>(result.code());
}

class ProgramLauncher {
public:
    using StartDone = std::function<void(ProgramStartResult)>;

    virtual ~ProgramLauncher() = default;
    // Returns as soon as the program runs (or could not be started); never waits for it.
    virtual ProgramStartResult Launch(const ProgramStart& start) = 0;
    // The same start, its result handed to `done`: here at once; a launcher that starts
    // programs elsewhere hands it over later, on the calling thread, the results in the
    // order of the calls.
    virtual void LaunchThen(const ProgramStart& start, StartDone done) { done(Launch(start)); }
};

}  // namespace plandrel
