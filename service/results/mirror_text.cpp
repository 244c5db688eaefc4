/*
 * Rewrites a text byte by byte so that control characters and backslashes appear as printable
 * escapes.
 */
#include "service/results/mirror_text.h"

#include <cstdio>

namespace plandrel {

std::string EscapeForJournal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would pass the test for values below
        // 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                // Room for the backslash, x, two hex digits and the terminator: 0x1b becomes \x1b.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                out += escaped;
            } else {
                out += c;  // UTF-8 sequences (umlauts) pass unchanged
            }
        }
    }
    return out;
}

}  // namespace plandrel
