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

TEST(FillPlaceholders, ReplacesInOnePassAndLeavesWhatHasNoValue) {
    using plandrel::FillPlaceholders;
    EXPECT_EQ(FillPlaceholders("%1 von %2 bis %3", {"alle 01:00:00", "08:00:00", "17:00:00"}),
              "alle 01:00:00 von 08:00:00 bis 17:00:00");
    EXPECT_EQ(FillPlaceholders("%2, %1", {"a", "b"}), "b, a");
    EXPECT_EQ(FillPlaceholders("%1 und %2", {"%2", "x"}), "%2 und x");  // a value is not looked into
    EXPECT_EQ(FillPlaceholders("%1 %2 100% %", {"a"}), "a %2 100% %");
}
