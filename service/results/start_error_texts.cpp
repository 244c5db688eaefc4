/*
 * Turns a start code into a message id and then into its text, and, separately, an errno value
 * into the system's wording. The two kinds of number must not be mixed: 5 means denied access as a
 * start code, but an input/output error as an errno value on Linux.
 */
#include "service/results/start_error_texts.h"

#include <cstring>

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

ServiceText StartErrorText(int code) {
    switch (code) {
        case 2: return ServiceText::StartFileNotFound;
        case 3: return ServiceText::StartPathNotFound;
        case 5: return ServiceText::StartAccessDenied;
        case 8: return ServiceText::StartOutOfMemory;
        case 11: return ServiceText::StartBadExecutable;
        case 26: return ServiceText::StartSharingViolation;
        case 27: return ServiceText::StartBadExtension;
        case 28: return ServiceText::StartDdeTimeout;
        case 29: return ServiceText::StartDdeFailed;
        case 30: return ServiceText::StartDdeBusy;
        case 31: return ServiceText::StartNoAssociation;
        case 32: return ServiceText::StartDllNotFound;
        default: return ServiceText::StartUnknownError;
    }
}

std::string ShellExecuteErrorText(int code) { return ServiceStrings().text(StartErrorText(code)); }

std::string LastErrorText(int errorCode) {
    char buffer[200] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    // Copied before returning, because text may point into the local buffer.
    std::string result = text ? text : "";
    // The buffer holds at most 199 bytes and the closing zero; a static text can be longer and is
    // cut to match.
    if (result.size() > 199) result.resize(199);
    return result;
}

}  // namespace plandrel
