/*
 * Turns two separate kinds of error code into text: program start codes through a fixed table, and
 * errno values through the system.
 */
#include "service/start_error_texts.h"

#include <cstring>

#include "common/string_table.h"

namespace plandrel {

std::string ShellExecuteErrorText(int code) {
    // Stays in force for a code without a case: 2 gives message 110, while 7 falls through to 124.
    int message = 124;
    switch (code) {
    case 2: message = 110; break;
    case 3: message = 111; break;
    case 5: message = 113; break;
    case 8: message = 121; break;
    case 11: message = 112; break;
    case 26: message = 123; break;
    case 27: message = 114; break;
    case 28: message = 117; break;
    case 29: message = 116; break;
    case 30: message = 115; break;
    case 31: message = 120; break;
    case 32: message = 118; break;
    default: break;
    }
    return ServiceStrings().text(message);
}

std::string LastErrorText(int errorCode) {
    char buffer[200] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    std::string result = text ? text : "";
    // The buffer bounds only text written into it, so a static text needs this cut as well.
    if (result.size() > 199) result.resize(199);
    return result;
}

}  // namespace plandrel
