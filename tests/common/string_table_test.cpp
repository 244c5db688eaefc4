#include <gtest/gtest.h>

#include "common/string_table.h"

using plandrel::StringTable;

TEST(StringTable, KeepsBlanksAndMarkersAndSkipsComments) {
    const auto table = StringTable::fromText(
        "# comment\n"
        "\n"
        "105 \" wurde erfolgreich installiert\"\n"
        "200 \"Zeile eins\\nZeile \"zwei\" \"\n"
        "7 \"Ungültig\"");
    EXPECT_EQ(table.text(105), " wurde erfolgreich installiert");
    EXPECT_EQ(table.text(200), "Zeile eins\\nZeile \"zwei\" ");
    EXPECT_EQ(table.text(7), "Ungültig");
    EXPECT_FALSE(table.find(8).has_value());
    EXPECT_EQ(table.ids(), (std::vector<int>{7, 105, 200}));
}
