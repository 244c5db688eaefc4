/*
 * Escapes raw task names for display and compares them with what a user asked for. Both walks cut
 * the name into UTF-8 sequences with Utf8SequenceLength, whose 0 marks a byte that starts no valid
 * sequence.
 */
#include "common/shown_name.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8_sequence.h"

namespace plandrel {

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes in UTF-8).
bool IsControl(std::string_view sequence) {
    const auto lead = static_cast<std::uint8_t>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    return sequence.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

void AppendEscapedByte(std::string& out, char c) {
    char escaped[5];
    // The cast to an unsigned byte comes first, as a negative char would otherwise widen to eight
    // hex digits and be cut off by the buffer.
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
    out += escaped;
}

}  // namespace

std::string ShownName(std::string_view rawName) {
    std::string shown;
    shown.reserve(rawName.size());
    while (!rawName.empty()) {
        const std::size_t length = Utf8SequenceLength(rawName);
        // An invalid byte is taken alone, so decoding resumes at the very next byte and a valid
        // character after it survives.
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
        // One bad sequence escapes the whole text. Without one, backslashes stay single, since the
        // text may already be a shown form.
        if (length == 0 || IsControl(rest.substr(0, length))) return ShownName(typed);
        rest.remove_prefix(length);
    }
    return std::string(typed);
}

bool NameMatches(std::string_view rawName, std::string_view asked) {
    return rawName == asked || ShownName(rawName) == asked;
}

}  // namespace plandrel
