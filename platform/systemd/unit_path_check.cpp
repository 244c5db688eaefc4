#include "platform/systemd/unit_path_check.h"

#include <cstdio>
#include <string_view>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

// Length of the UTF-8 sequence starting at text[0], 0 when it is malformed or overlong.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) return 0;
    unsigned long value = lead & (0x7F >> length);
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    static constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// The path with every byte that cannot be shown as \xNN, so the refusal itself is one line.
std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
        i += length;
    }
    return std::nullopt;
}

}  // namespace plandrel
