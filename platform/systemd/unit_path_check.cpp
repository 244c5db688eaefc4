/*
 * Judges a program path by its raw bytes and gives the first reason against it, or none. After the
 * check for an absolute path, one pass walks the text a UTF-8 sequence at a time, so whichever
 * fault comes first is the one reported.
 */
#include "platform/systemd/unit_path_check.h"

#include <cstdio>
#include <string_view>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/utf8_sequence.h"

namespace plandrel {
namespace {

// The path with every byte that cannot be shown as \xNN, so the refusal itself is one line.
std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line feed becomes \x0A, and valid non-ASCII text is escaped byte by byte too: "ü"
        // shows as \xC3\xBC.
        if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::optional<std::string> UnitPathRefusal(const std::filesystem::path& executable) {
    const std::string& text = executable.native();
    const auto refusal = [&](SharedText reason) {
        return FillPlaceholders(SharedStrings().text(reason), {Shown(text)});
    };
    if (!executable.is_absolute()) return refusal(SharedText::ProgramPathNotAbsolute);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return refusal(SharedText::ProgramPathControlCharacters);
        const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
        if (length == 0) return refusal(SharedText::ProgramPathNotUtf8);
        // Skips the whole sequence, so its continuation bytes are not mistaken for the start of a
        // new one.
        i += length;
    }
    return std::nullopt;
}

}  // namespace plandrel
