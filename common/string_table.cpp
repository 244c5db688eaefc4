#include "common/string_table.h"

#include <charconv>

namespace plandrel {

StringTable StringTable::fromText(std::string_view tableText) {
    StringTable table;
    while (!tableText.empty()) {
        const auto end = tableText.find('\n');
        std::string_view line = tableText.substr(0, end);
        tableText = end == std::string_view::npos ? std::string_view{} : tableText.substr(end + 1);

        if (line.empty() || line.front() == '#') continue;
        const auto firstQuote = line.find('"');
        const auto lastQuote = line.rfind('"');
        if (firstQuote == std::string_view::npos || lastQuote == firstQuote) continue;
        int id = 0;
        const auto numberEnd = line.find_first_not_of("0123456789");
        if (std::from_chars(line.data(), line.data() + numberEnd, id).ec != std::errc{}) continue;
        table.entries_[id] = std::string(line.substr(firstQuote + 1, lastQuote - firstQuote - 1));
    }
    return table;
}

std::optional<std::string> StringTable::find(int id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::string StringTable::text(int id) const { return find(id).value_or(std::string{}); }

std::vector<int> StringTable::ids() const {
    std::vector<int> result;
    result.reserve(entries_.size());
    for (const auto& [id, text] : entries_) result.push_back(id);
    return result;
}

std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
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
