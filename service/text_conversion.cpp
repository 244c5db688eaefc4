/*
 * Converts element texts to integers and switches, returning either the value or the reason for
 * refusing it. Every number goes through ToInteger, which parses at 64 bits and then checks the
 * range of the requested type.
 */
#include "service/text_conversion.h"

#include <charconv>
#include <limits>

namespace plandrel {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

template <typename T>
Converted<T> ToInteger(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return ConversionFailure::NotANumber;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before the range error because from_chars consumes all digits even when they do not
    // fit: a run of twenty nines is OutOfRange, but the same run followed by "x" is NotANumber.
    if (end != text.data() + text.size()) return ConversionFailure::NotANumber;
    if (error == std::errc::result_out_of_range) return ConversionFailure::OutOfRange;
    if (error != std::errc{}) return ConversionFailure::NotANumber;
    if constexpr (sizeof(T) < sizeof(std::int64_t)) {
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
            return ConversionFailure::OutOfRange;
    }
    return static_cast<T>(value);
}

// The second argument must already be lower case. Only A to Z are folded, independent of the
// locale.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

Converted<std::int16_t> ToInt16(std::string_view text) { return ToInteger<std::int16_t>(text); }
Converted<std::int32_t> ToInt32(std::string_view text) { return ToInteger<std::int32_t>(text); }

Converted<bool> ToSwitch(std::string_view text) {
    const auto value = Trimmed(text);
    if (EqualsIgnoringCase(value, "true")) return true;
    if (EqualsIgnoringCase(value, "false")) return false;
    // Read at 64 bits so that 4294967296 counts as on instead of being refused as too large for 32
    // bits.
    const auto number = ToInteger<std::int64_t>(value);
    if (const auto* failure = std::get_if<ConversionFailure>(&number)) return *failure;
    return std::get<std::int64_t>(number) != 0;
}

}  // namespace plandrel
