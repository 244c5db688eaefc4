#pragma once
// Starting a task's program or document, the way the scheduler's dispatcher needs it:
// one call that returns at once with a document-start code in its Result. A code above
// 32 means the program was started; the failure codes below are the ones the service's
// start error texts are written for (see ShellExecuteErrorText).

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
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual Result StartProgram(const ProgramStart& start) = 0;
};

}  // namespace plandrel
