#pragma once
// Numbered user-visible texts. Each program embeds its own German table at build time
// (resources/*.txt) and reaches it through ServiceStrings() or ConfigStrings().
//
// Table format, one entry a line:   <number> "<text>"
// The text is everything between the first and the last double quote of the line, taken
// as it stands: leading and trailing blanks count, nothing is escaped (the two characters
// \n stay two characters). Empty lines and lines starting with # are ignored.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace plandrel {

class StringTable {
public:
    static StringTable fromText(std::string_view tableText);

    std::optional<std::string> find(int id) const;
    // The text of `id`; an id that is not in the table gives "" (tests make sure that
    // every id the code asks for exists).
    std::string text(int id) const;
    QString qtext(int id) const { return QString::fromStdString(text(id)); }
    std::vector<int> ids() const;

private:
    std::map<int, std::string> entries_;
};

// `pattern` with %1 to %9 replaced by the values in order, in one pass (a value that holds
// "%2" stays as it is). A placeholder without a value is left standing.
std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values);

const StringTable& ServiceStrings();  // linked from service_strings
const StringTable& ConfigStrings();   // linked from config_strings

}  // namespace plandrel
