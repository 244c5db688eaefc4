#pragma once
// Starting a task's program or document, the way the scheduler's dispatcher needs it:
// one call that returns at once with what became of the start. A failed start carries
// a document-start code, the number the service's start error texts are looked up by
// (see ShellExecuteErrorText), and the system's own words when a system call failed.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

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

// What became of a start, for a caller that follows the program until it ends.
struct ProgramStartResult {
    bool started = false;
    // Why not, when not started.
    DocumentStartCode error = StartUnknownError;
    std::string systemText;        // the system's words for the failed call; empty when none failed
    // What runs, when started.
    pid_t pid = -1;                // the started process, when the launcher can tell
    bool throughOpener = false;    // a document handed to the desktop's opener: `pid` is the opener
    int output = -1;               // read end of the captured output (non-blocking), owned by the caller

    static ProgramStartResult Started(pid_t pid = -1, int output = -1) {
        ProgramStartResult result;
        result.started = true;
        result.pid = pid;
        result.output = output;
        return result;
    }
    static ProgramStartResult Failed(DocumentStartCode error, std::string systemText = {}) {
        ProgramStartResult result;
        result.error = error;
        result.systemText = std::move(systemText);
        return result;
    }
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Returns as soon as the program runs (or could not be started); never waits for it.
    virtual ProgramStartResult Launch(const ProgramStart& start) = 0;
};

}  // namespace plandrel
