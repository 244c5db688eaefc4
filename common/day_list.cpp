/*
 * Turns seven switches into comma-separated text and back. The two decoders read the same text
 * differently: one looks only at fixed positions, ignoring what lies between and after them, the
 * other splits at commas.
 */
#include "common/day_list.h"

#include "common/config_values.h"

namespace plandrel {

std::string EncodeDayList(const DayList& days) {
    std::string text;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0) text += ',';
        text += SwitchText(days[i]);
    }
    return text;
}

std::optional<DayList> DecodeDayListByPosition(std::string_view text) {
    DayList days{};
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::size_t position = 2 * i;
        // Tested before substr, which throws when its start lies past the end. The last day is
        // read at offset 12, so 13 characters suffice.
        if (position >= text.size()) return std::nullopt;
        const auto on = ParseSwitch(text.substr(position, 1));
        if (!on) return std::nullopt;
        days[i] = *on;
    }
    return days;
}

std::optional<DayList> DecodeDayListByParts(std::string_view text) {
    DayList days{};
    if (text.empty()) return days;
    std::size_t index = 0;
    while (true) {
        const auto comma = text.find(',');
        if (index >= days.size()) return std::nullopt;
        const auto on = ParseSwitch(text.substr(0, comma));
        if (!on) return std::nullopt;
        days[index++] = *on;
        if (comma == std::string_view::npos) break;
        // After a trailing comma the rest is empty and still goes through ParseSwitch as a part.
        text.remove_prefix(comma + 1);
    }
    return days;
}

}  // namespace plandrel
