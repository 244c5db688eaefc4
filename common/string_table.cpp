/*
 * Reads numbered texts out of an embedded table and fills values into their placeholders. A
 * malformed line is skipped without a report, so its number is simply absent from the map.
 */
#include "common/string_table.h"

#include <charconv>

namespace plandrel {

std::map<int, std::string> ParseStringTable(std::string_view tableText) {
    std::map<int, std::string> entries;
    while (!tableText.empty()) {
        const auto end = tableText.find('\n');
        std::string_view line = tableText.substr(0, end);
        tableText = end == std::string_view::npos ? std::string_view{} : tableText.substr(end + 1);

        if (line.empty() || line.front() == '#') continue;
        const auto firstQuote = line.find('"');
        const auto lastQuote = line.rfind('"');
        // A line with a single quote has both searches end on the same character and is no entry.
        if (firstQuote == std::string_view::npos || lastQuote == firstQuote) continue;
        // Between the number and the text stands the entry's name: the build reads it, the
        // lookup does not need it, but a line without one is not an entry.
        int id = 0;
        const auto numberEnd = line.find_first_not_of("0123456789");
        // A line that does not begin with a digit leaves an empty range, which from_chars rejects,
        // as it does a number too large for int.
        if (std::from_chars(line.data(), line.data() + numberEnd, id).ec != std::errc{}) continue;
        const std::string_view name = line.substr(numberEnd, firstQuote - numberEnd);
        if (name.find_first_not_of(' ') == std::string_view::npos) continue;
        // A number that occurs twice keeps the text of its later line.
        entries[id] = std::string(line.substr(firstQuote + 1, lastQuote - firstQuote - 1));
    }
    return entries;
}

std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
        // The range test on the digit must hold before the index counts, because a smaller
        // character wraps to a huge value. With one value, "%2" gives index 1, fails the size test
        // and is copied as it stands.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            text += *(values.begin() + index);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace plandrel
