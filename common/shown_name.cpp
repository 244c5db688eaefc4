#include "common/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace plandrel {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when there is none
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, smallest = 0x10000;
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes in UTF-8).
bool IsControl(std::string_view sequence) {
    const auto lead = static_cast<std::uint8_t>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    return sequence.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

void AppendEscapedByte(std::string& out, char c) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
    out += escaped;
}

}  // namespace

std::string ShownName(std::string_view rawName) {
    std::string shown;
    shown.reserve(rawName.size());
    while (!rawName.empty()) {
        const std::size_t length = Utf8SequenceLength(rawName);
        const std::string_view sequence = rawName.substr(0, length ? length : 1);
        if (length == 0 || IsControl(sequence)) {
            for (const char c : sequence) AppendEscapedByte(shown, c);
        } else if (sequence == "\\") {
            shown += "\\\\";
        } else {
            shown += sequence;
        }
        rawName.remove_prefix(sequence.size());
    }
    return shown;
}

std::string NameToAskFor(std::string_view typed) {
    for (std::string_view rest = typed; !rest.empty();) {
        const std::size_t length = Utf8SequenceLength(rest);
        if (length == 0 || IsControl(rest.substr(0, length))) return ShownName(typed);
        rest.remove_prefix(length);
    }
    return std::string(typed);
}

bool NameMatches(std::string_view rawName, std::string_view asked) {
    return rawName == asked || ShownName(rawName) == asked;
}

}  // namespace plandrel
