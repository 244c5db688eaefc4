#pragma once
// Starting a task's program or document, the way the scheduler's dispatcher needs it:
// one call that returns at once with a document-start code in its Result. A code above
// 32 means the program was started; the failure codes below are the ones the service's
// start error texts are written for (see ShellExecuteErrorText).

#include <sys/types.h>

#include <filesystem>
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
    StartSucceeded = 33,
};

// A document-start code as a Result: ok when the code says the program was started.
inline Result DocumentStartResult(int code) { return {code > 32, code, {}}; }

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
struct StartedProgram {
    int code = StartUnknownError;  // document-start code, as StartProgram returns it
    pid_t pid = -1;                // the started process, when there is one
    bool throughOpener = false;    // a document handed to the desktop's opener: `pid` is the opener
    int output = -1;               // read end of the captured output (non-blocking), owned by the caller
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual Result StartProgram(const ProgramStart& start) = 0;
    // As StartProgram, and tells which process was started. A launcher that cannot tell
    // reports the code alone.
    virtual StartedProgram Launch(const ProgramStart& start) { return {StartProgram(start).code}; }
};

}  // namespace plandrel
