#pragma once
// The text form of stored passwords: two upper-case hexadecimal digits per byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plandrel {

using Bytes = std::vector<std::uint8_t>;

// 0x00 0x0A 0xFF -> "000AFF"; no bytes -> "".
std::string BytesToHex(const Bytes& value);

// Reads two characters at a time into one byte each, so a text of 2n or 2n - 1 characters
// gives n bytes. Within a pair, upper and lower case digits both count and reading stops at
// the first character that is not a hexadecimal digit: "G1" gives 0, "1G" gives 1, and a
// single last character is read alone ("ABC" gives 0xAB 0x0C). Never fails.
Bytes HexToBytes(std::string_view text);

}  // namespace plandrel
