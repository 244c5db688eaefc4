// Every message number the programs ask for must be in their table: a missing number would
// show an empty text to the user. The source tree is scanned for the ways code names a number:
//   ServiceStrings().text(132)      ConfigStrings().qtext(206)       (also .find)
//   const auto& strings = ServiceStrings();  ...  strings.text(104)
// Numbers that reach the lookup through variables or tables are declared next to them with
//   // strings(service): 110 111 113
//   // strings(config): 201 202
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/string_table.h"

using plandrel::StringTable;

namespace {

// The file name is kept so that a failed check can say who asks for the number.
struct Use {
    std::string file;
    int id;
};
using UsesByTable = std::map<std::string, std::vector<Use>>;  // "service" / "config"

// Gives the map key for a table: "ServiceStrings" becomes "service", and a different name falls
// through to "config". A third table would need its own case here as well as in the patterns
// below.
std::string tableOf(const std::string& functionName) {
    return functionName == "ServiceStrings" ? "service" : "config";
}

// Reads the file whole, because the patterns allow line breaks between the parts of a call, and
// runs three searches over the same text. A number found twice is recorded twice, which changes
// nothing for a check that it exists.
void scanFile(const std::filesystem::path& file, UsesByTable& uses) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const std::string name = std::filesystem::relative(file, PLANDREL_SOURCE_DIR).string();

    // Matches literal digits alone: ServiceStrings().text(132) gives the groups "Service" and
    // "132", so 132 is recorded under "service". A call like text(id) does not match, and its
    // numbers need a declaring comment.
    static const std::regex direct(R"((Service|Config)Strings\(\)\s*\.\s*(?:q?text|find)\(\s*(\d+)\s*\))");
    for (std::sregex_iterator it(text.begin(), text.end(), direct), end; it != end; ++it) {
        uses[tableOf((*it)[1].str() + "Strings")].push_back({name, std::stoi((*it)[2])});
    }

    // Finds the name a table is bound to, then looks for calls on that name in the whole file. The
    // binding is not tied to its scope, so a name should stand for one table per file.
    static const std::regex alias(R"((\w+)\s*=\s*(Service|Config)Strings\(\)\s*;)");
    for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it) {
        // The name consists of word characters, so it needs no escaping in the pattern. The
        // leading \b keeps "strings" from matching inside "mystrings".
        const std::regex call("\\b" + (*it)[1].str() + R"(\s*\.\s*(?:q?text|find)\(\s*(\d+)\s*\))");
        for (std::sregex_iterator c(text.begin(), text.end(), call); c != end; ++c) {
            uses[tableOf((*it)[2].str() + "Strings")].push_back({name, std::stoi((*c)[1])});
        }
    }

    // The last group takes blanks and digits but no line break, so a list ends with its line or at
    // the first other character. The first group already is the map key.
    static const std::regex declared(R"(//\s*strings\((service|config)\):([ \d]+))");
    for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it) {
        std::istringstream ids((*it)[2].str());
        // Extraction fails at the end of the list and ends the loop: " 110 111 113" records three
        // uses.
        for (int id = 0; ids >> id;) uses[(*it)[1].str()].push_back({name, id});
    }
}

// Scans the tree on the first call and keeps the result for later calls.
const UsesByTable& UsesInTheTree() {
    static const UsesByTable uses = [] {
        UsesByTable result;
        // The tests folder is not listed, so numbers in test code do not count as uses. A new
        // source folder must be added here, or its numbers go unchecked.
        for (const char* folder : {"common", "service", "config_app", "platform", "timer"}) {
            const std::filesystem::path root = std::filesystem::path(PLANDREL_SOURCE_DIR) / folder;
            // The directory iterator would throw on a folder that does not exist.
            if (!std::filesystem::exists(root)) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                const auto extension = entry.path().extension();
                if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) scanFile(entry.path(), result);
            }
        }
        return result;
    }();
    return uses;
}

// EXPECT lets the loop go on after a miss, so one run names the missing numbers together with
// their files.
void ExpectAllPresent(const StringTable& table, const std::vector<Use>& uses) {
    for (const Use& use : uses) {
        EXPECT_TRUE(table.find(use.id).has_value()) << use.file << " asks for message " << use.id;
    }
}

}  // namespace

// Passes when the scan found no service use at all; TheScannerFindsTheForms catches that case.
TEST(StringIds, EveryServiceMessageTheCodeAsksForExists) {
    const auto& uses = UsesInTheTree();
    if (const auto it = uses.find("service"); it != uses.end()) ExpectAllPresent(plandrel::ServiceStrings(), it->second);
}

TEST(StringIds, EveryConfigMessageTheCodeAsksForExists) {
    if (plandrel::ConfigStrings().ids().empty()) GTEST_SKIP() << "the config program's table is not filled yet";
    const auto& uses = UsesInTheTree();
    if (const auto it = uses.find("config"); it != uses.end()) ExpectAllPresent(plandrel::ConfigStrings(), it->second);
}

TEST(StringIds, TheScannerFindsTheForms) {
    // Guards the scanner itself: a regex that silently stops matching would pass every tree.
    const auto& uses = UsesInTheTree();
    // Ends the test if the key is missing, since at() below would throw.
    ASSERT_TRUE(uses.count("service"));
    std::set<int> ids;
    for (const Use& use : uses.at("service")) ids.insert(use.id);
    // One known number stands for the whole scan. If the loader stops asking for 132, another
    // number in use has to take its place.
    EXPECT_TRUE(ids.count(132)) << "the task list loader asks for 132";
}

TEST(ServiceStrings, KeepBlanksUmlautsAndSpellingsExactly) {
    const StringTable& strings = plandrel::ServiceStrings();
    // Blanks at either end and the exact spelling count: a word corrected in the table fails here
    // until its sample is changed too.
    const std::map<int, std::string> samples = {
        {105, " wurde erfolgreich installiert"},
        {109, "Ungültige Kommandozeilenoption"},
        {121, "Es stand nicht genügend Speicher zur Verfügung um die gewünschte Operation abzuschließen"},
        {126, "Anwendungsname: "},
        {132, "Die folgende Datei konnte nicht geladen werden: "},
        {133, " [PC ist an]"},
        {137, "Der Neustart/ das Herunterfahren des PC konnte nicht überpüft werden. Bitte überprüfen sie den zustand des PC."},
        {142, " [plandrel Dienst gestopt]"},
    };
    for (const auto& [id, text] : samples) EXPECT_EQ(strings.text(id), text) << id;
    EXPECT_FALSE(strings.find(119).has_value());
    EXPECT_FALSE(strings.find(122).has_value());
    const auto ids = strings.ids();
    // 101 to 142 spans 42 numbers, and two gaps leave 40, so filling a gap or dropping a text from
    // the range fails here.
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 101 && id <= 142; }), 40)
        << "101 to 142 without 119 and 122";
    // Texts added since then take numbers of their own after that range.
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](int id) { return id >= 101; }));
}
