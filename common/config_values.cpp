/*
 * Turns value texts into switches and range-checked whole numbers, and gives no value for text
 * that does not fit. The switch and integer readers share one 64-bit decimal reader. The integer
 * readers then check the narrower type's range, while a switch falls back on its two words.
 */
#include "common/config_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace plandrel {
namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Eighteen digits, leading zeros included, stay below the 64-bit limit, so neither the
    // conversion nor the negation can overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use: "12x" converts to 12, and only the
    // end check refuses it.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <typename T>
std::optional<T> parseInRange(std::string_view text) {
    const auto value = parseDecimal(text);
    // Compared in 64 bits, before the cast could change the value: "40000" passes for int32_t but
    // gives no value for int16_t.
    if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
        return std::nullopt;
    }
    return static_cast<T>(*value);
}

}  // namespace

std::optional<bool> ParseSwitch(std::string_view text) {
    if (const auto number = parseDecimal(text)) return *number != 0;
    const std::string_view word = trimBlanks(text);
    if (equalsIgnoringCase(word, "true")) return true;
    if (equalsIgnoringCase(word, "false")) return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) { return parseInRange<std::int32_t>(text); }
std::optional<std::int16_t> ParseInt16(std::string_view text) { return parseInRange<std::int16_t>(text); }

}  // namespace plandrel
