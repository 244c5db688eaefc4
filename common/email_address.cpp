/*
 * Decodes the UTF-8 text to code points, so that an umlaut counts as one position, then checks
 * where the separators stand and which characters occur.
 */
#include "common/email_address.h"

#include <algorithm>
#include <string>

#include <QList>
#include <QString>

namespace plandrel {

namespace {

// 1-based position of the first `c` in `text`, 0 when absent.
std::size_t firstPosition(const std::u32string& text, char32_t c) {
    const auto at = text.find(c);
    return at == std::u32string::npos ? 0 : at + 1;
}

}  // namespace

bool IsValidEmailAddress(std::string_view text) {
    const QList<uint> units = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    const std::u32string chars(units.begin(), units.end());
    const std::size_t length = chars.size();

    const std::size_t at = firstPosition(chars, U'@');
    if (at == 0 || length < 5) return false;
    if (at < 2 || at + 4 > length) return false;

    const std::size_t stop = firstPosition(chars, U'.');
    if (stop == 0) return false;
    // Likewise three before the full stop and two after it.
    if (stop < 4 || stop + 2 > length) return false;

    constexpr std::u32string_view refused = U" äöü";
    return std::none_of(chars.begin(), chars.end(),
                        [&](char32_t c) { return refused.find(c) != std::u32string_view::npos; });
}

}  // namespace plandrel
