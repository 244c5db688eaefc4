#pragma once
// The day list of a task: seven switches Monday to Sunday, stored as "1,1,1,1,1,0,0".

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

using DayList = std::array<bool, 7>;  // index 0 Monday ... 6 Sunday

// Always 13 characters: seven "1"/"0" with single commas between.
std::string EncodeDayList(const DayList& days);

// The config program's reading: the characters at positions 1, 3, ..., 13 (counting from 1)
// are the seven switches. Nothing when the text is shorter or a character is not a switch.
std::optional<DayList> DecodeDayListByPosition(std::string_view text);

// The service's reading: split at the commas and take the parts in order. Fewer than seven
// parts leave the remaining days off, an empty text gives all off; nothing when there are
// more than seven parts or a part is not a switch.
std::optional<DayList> DecodeDayListByParts(std::string_view text);

}  // namespace plandrel
