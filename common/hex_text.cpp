/*
 * Turns bytes into hexadecimal text and back; the reader accepts more forms than the writer
 * produces.
 */
#include "common/hex_text.h"

namespace plandrel {
namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string BytesToHex(const Bytes& value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size() * 2);
    for (const std::uint8_t byte : value) {
        // High half first: 0xAF gives index 10, 'A', then index 15, 'F'.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

Bytes HexToBytes(std::string_view text) {
    Bytes bytes;
    // Rounded up for an odd last character: 3 characters need 2 bytes.
    bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string_view pair = text.substr(i, 2);
        int value = 0;
        for (const char c : pair) {
            const int digit = hexDigitValue(c);
            // Ends this pair only; its byte is still stored, so later pairs keep their positions.
            if (digit < 0) break;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

}  // namespace plandrel
