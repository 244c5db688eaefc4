#pragma once
// The service's own error mechanism for reading config.xml: what failed, where, and the
// operating system's error code of the failing call (0 when no system call failed).
// GetErrorReport turns it into the multi-line text that goes to the event logs.

#include <string>
#include <string_view>

namespace plandrel {

// Error numbers, one per kind of failure.
enum LoadErrorNumber : int {
    ErrOverflow = 6,         // a number outside its field's range
    ErrTooManyParts = 9,     // more parts than the field has room for (an eighth day)
    ErrTypeMismatch = 13,    // a text that is not a number or a switch
    ErrMissingElement = 91,  // a selection that found nothing
};

struct LoadError {
    int number = 0;
    std::string source;       // the routine that failed
    std::string description;  // what failed, naming the element and the task
    int systemError = 0;
};

// The report: messages 125 to 131 with the program's title and file name, lines joined
// by CR LF, no line break after the last one.
std::string GetErrorReport(const LoadError& error, const std::string& appTitle, const std::string& exeName);

}  // namespace plandrel
