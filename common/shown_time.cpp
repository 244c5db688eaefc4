/*
 * Builds the shown form dd.mm.yyyy hh:mm:ss from different inputs. A broken-down time is formatted
 * field by field, and a log text is first read into one and then takes the same path. An ISO text
 * only has its digits rearranged, with no clock or time zone conversion.
 */
#include "common/shown_time.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/event_log_time.h"
#include "common/padded_number.h"

namespace plandrel {

namespace {

bool Digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string ShownTime(const std::tm& localTime) {
    std::string text;
    text.reserve(19);
    AppendPaddedNumber(text, localTime.tm_mday, 2);
    text += '.';
    // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 give 12 and 2026.
    AppendPaddedNumber(text, localTime.tm_mon + 1, 2);
    text += '.';
    AppendPaddedNumber(text, localTime.tm_year + 1900L, 4);
    text += ' ';
    AppendPaddedNumber(text, localTime.tm_hour, 2);
    text += ':';
    AppendPaddedNumber(text, localTime.tm_min, 2);
    text += ':';
    AppendPaddedNumber(text, localTime.tm_sec, 2);
    return text;
}

std::optional<std::string> ShownTimeOfIso(std::string_view iso) {
    // yyyy-MM-ddTHH:mm:ss, then the offset.
    if (iso.size() < 19 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' || iso[16] != ':')
        return std::nullopt;
    const auto field = [&](std::size_t at, std::size_t length) { return iso.substr(at, length); };
    // Offset and length of year, month, day, hour, minute and second; they are checked for digits,
    // not for ranges.
    constexpr std::pair<std::size_t, std::size_t> kNumbers[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
    for (const auto& [at, length] : kNumbers)
        if (!Digits(field(at, length))) return std::nullopt;
    std::string text;
    text.reserve(19);
    text.append(field(8, 2)).append(".").append(field(5, 2)).append(".").append(field(0, 4));
    // Copies hh:mm:ss whole; whatever follows the 19th character is ignored.
    text.append(" ").append(field(11, 8));
    return text;
}

std::optional<std::string> ShownTimeOfLogText(std::string_view text) {
    const auto read = ReadLogTimeText(text);
    if (!read) return std::nullopt;
    return ShownTime(*read);
}

}  // namespace plandrel
