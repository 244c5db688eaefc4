/*
 * Checks text tables keyed by an enum, first with a small table parsed from a literal, then with
 * the service's real one. The small table pins down the line format of number, name and quoted
 * text; the real one is compared by samples and by its set of numbers. A last test covers the
 * filling of %1, %2 and so on in a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/string_table.h"
#include "resources/service_text.h"

using plandrel::ServiceText;
using plandrel::StringTable;

namespace {

// Unnamed exists so that the test can ask for number 8, whose line below carries no name.
enum class SampleText : int { Invalid = 7, Unnamed = 8, Installed = 105, TwoLines = 200 };

}  // namespace

// The entries are out of order and the last line has no line break, yet ids() has to return 7,
// 105, 200.
TEST(StringTable, KeepsBlanksAndMarkersAndSkipsComments) {
    const auto table = StringTable<SampleText>::fromText(
        "# comment\n"
        "\n"
        "105 Installed \" wurde erfolgreich installiert\"\n"
        "200 TwoLines \"Zeile eins\\nZeile \"zwei\" \"\n"
        "8 \"ohne Namen\"\n"
        "7 Invalid \"Ungültig\"");
    EXPECT_EQ(table.text(SampleText::Installed), " wurde erfolgreich installiert");
    // The text runs to the last quote on the line, so inner quotes and the blank before the end
    // stay. The backslash and the n remain two characters and do not become a line break.
    EXPECT_EQ(table.text(SampleText::TwoLines), "Zeile eins\\nZeile \"zwei\" ");
    EXPECT_EQ(table.text(SampleText::Invalid), "Ungültig");
    EXPECT_FALSE(table.find(SampleText::Unnamed).has_value());  // a line without a name is no entry
    EXPECT_EQ(table.ids(), (std::vector<int>{7, 105, 200}));
}

TEST(ServiceStrings, KeepBlanksUmlautsAndSpellingsExactly) {
    const auto& strings = plandrel::ServiceStrings();
    const std::map<ServiceText, std::string> samples = {
        {ServiceText::Installed, " wurde erfolgreich installiert"},
        {ServiceText::InvalidCommandLineOption, "Ungültige Kommandozeilenoption"},
        {ServiceText::StartOutOfMemory,
         "Es stand nicht genügend Speicher zur Verfügung um die gewünschte Operation abzuschließen"},
        {ServiceText::LoadErrorAppName, "Anwendungsname: "},
        {ServiceText::FileNotLoaded, "Die folgende Datei konnte nicht geladen werden: "},
        {ServiceText::ComputerIsOn, " [PC ist an]"},
        {ServiceText::ShutdownNotVerified,
         "Der Neustart/ das Herunterfahren des PC konnte nicht überpüft werden. Bitte überprüfen sie den zustand des "
         "PC."},
        {ServiceText::ServiceStopped, " [plandrel Dienst gestopt]"},
    };
    for (const auto& [id, text] : samples) EXPECT_EQ(strings.text(id), text) << static_cast<int>(id);
    // An enum with a fixed underlying type can hold a number that has no enumerator.
    EXPECT_FALSE(strings.find(ServiceText{119}).has_value());  // numbers the table leaves out
    EXPECT_FALSE(strings.find(ServiceText{122}).has_value());
    const auto ids = strings.ids();
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 101 && id <= 142; }), 40)
        << "101 to 142 without 119 and 122";
    // Texts added since then take numbers of their own after that range.
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](int id) { return id >= 101; }));
}

TEST(FillPlaceholders, ReplacesInOnePassAndLeavesWhatHasNoValue) {
    using plandrel::FillPlaceholders;
    EXPECT_EQ(FillPlaceholders("%1 von %2 bis %3", {"alle 01:00:00", "08:00:00", "17:00:00"}),
              "alle 01:00:00 von 08:00:00 bis 17:00:00");
    // Values go by number, not by position in the text: %2 comes first and takes "b".
    EXPECT_EQ(FillPlaceholders("%2, %1", {"a", "b"}), "b, a");
    // Filling %1 first and then searching the result for %2 would give "x und x".
    EXPECT_EQ(FillPlaceholders("%1 und %2", {"%2", "x"}), "%2 und x");  // a value is not looked into
    // With one value, %2 stays as written, and so does a percent sign without a digit after it.
    EXPECT_EQ(FillPlaceholders("%1 %2 100% %", {"a"}), "a %2 100% %");
}
