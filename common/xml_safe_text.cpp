/*
 * Filters text so that an XML 1.0 document can hold it. XmlSafeText() decodes one UTF-8 sequence
 * at a time, replaces bytes that do not decode, drops characters XML forbids and copies the rest
 * byte for byte.
 */
#include "common/xml_safe_text.h"

#include <cstdint>

namespace plandrel::xml {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isXmlChar(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c >= 0x20 && c <= 0xD7FF) return true;
    if (c >= 0xE000 && c <= 0xFFFD) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

// Length of the well-formed UTF-8 sequence at the start of `s` and its code point; 0 when
// the bytes there are not one (overlong forms and surrogates count as broken).
std::size_t decodeOne(std::string_view s, char32_t& out) {
    // Reads the first byte unchecked, so `s` must not be empty.
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // `minimum` rejects overlong forms. C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return length;
}

}  // namespace

std::string XmlSafeText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeOne(text, c);
        if (length == 0) {
            result += kReplacement;
            // Skips one byte only, so a valid character right after a broken one survives. A
            // cut-off E2 82 therefore gives two replacement characters.
            text.remove_prefix(1);
            continue;
        }
        if (isXmlChar(c)) result.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return result;
}

}  // namespace plandrel::xml
