#pragma once
// Named user-visible texts, German, embedded at build time: common/shared_strings.txt (what
// both programs show, SharedStrings()), resources/service_strings.txt (zorbex's,
// ServiceStrings()) and resources/config_strings.txt (quenrow's, ConfigStrings()). The build
// also names every entry (enum class SharedText / ServiceText / ConfigText in the generated
// headers "common/shared_text.h", "resources/service_text.h" and "resources/config_text.h",
// which also declare the accessors): the tables are looked up by those names only, so asking
// for a text that is not in the table does not compile.
//
// Table format, one entry a line:   <number> <Name> "<text>"
// The text is everything between the first and the last double quote of the line, taken
// as it stands: leading and trailing blanks count, nothing is escaped (the two characters
// \n stay two characters). Empty lines and lines starting with # are ignored.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace plandrel {

// Number -> text of every well-formed line of a table.
std::map<int, std::string> ParseStringTable(std::string_view tableText);

// One table, looked up by the names of its own entries (`Id`).
template <typename Id>
class StringTable {
public:
    static StringTable fromText(std::string_view tableText) { return StringTable(ParseStringTable(tableText)); }

    std::optional<std::string> find(Id id) const {
        const auto it = entries_.find(static_cast<int>(id));
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }
    std::string text(Id id) const { return find(id).value_or(std::string{}); }
    QString qtext(Id id) const { return QString::fromStdString(text(id)); }
    std::vector<int> ids() const {
        std::vector<int> result;
        result.reserve(entries_.size());
        for (const auto& entry : entries_) result.push_back(entry.first);
        return result;
    }

private:
    explicit StringTable(std::map<int, std::string> entries) : entries_(std::move(entries)) {}

    std::map<int, std::string> entries_;
};

// `pattern` with %1 to %9 replaced by the values in order, in one pass (a value that holds
// "%2" stays as it is). A placeholder without a value is left standing.
std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace plandrel
