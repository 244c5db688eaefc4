#pragma once
// Reading the value texts of config.xml. The written forms are "1"/"0" for switches and plain
// decimal numbers; readers accept these and the usual neighbours, and nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

// "1"/"0", any decimal number (not 0 is on), "true"/"false" in any letter case; blanks around
// the text are ignored.
std::optional<bool> ParseSwitch(std::string_view text);

// A decimal number with optional sign and blanks around it, inside the type's range.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int16_t> ParseInt16(std::string_view text);

inline std::string SwitchText(bool on) { return on ? "1" : "0"; }

}  // namespace plandrel
