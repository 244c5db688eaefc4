#include "common/padded_number.h"

namespace plandrel {

void AppendPaddedNumber(std::string& out, long value, int width) {
    // Written backwards into a buffer, then appended at once. A sign takes one place of the
    // width, as in printf.
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    char text[48];
    char* const end = text + sizeof text;
    char* begin = end;
    do {
        *--begin = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const int digits = static_cast<int>(end - begin);
    for (int pad = digits + (negative ? 1 : 0); pad < width && begin > text + 1; ++pad) *--begin = '0';
    if (negative) *--begin = '-';
    // By pointer and length: the pair of iterators goes through the slower replace().
    out.append(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace plandrel
