#pragma once
// The conversions config.xml's readers apply to element texts: decimal numbers of a
// fixed width and switches. Blanks around the value are tolerated; anything else that is
// not the written form is refused with the reason, never guessed at.

#include <cstdint>
#include <string_view>
#include <variant>

namespace plandrel {

enum class ConversionFailure { NotANumber, OutOfRange };

template <typename T>
using Converted = std::variant<T, ConversionFailure>;

Converted<std::int16_t> ToInt16(std::string_view text);
Converted<std::int32_t> ToInt32(std::string_view text);
// "1"/"0", any other decimal number (non-zero is on), or true/false in any letter case.
Converted<bool> ToSwitch(std::string_view text);

}  // namespace plandrel
