#include "platform/ssh/shell_quote.h"

namespace plandrel {

std::string QuoteForPosixShell(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Inside single quotes nothing is special but the closing quote itself: end the
        // quoted run, add an escaped quote, open a new run.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace plandrel
