// A copied installation must load its libraries from its own folder and the system's,
// never from the folder it was built in: whoever can write there would run code in the
// service. So every program and library in build/bin searches $ORIGIN and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsElf(const std::filesystem::path& file) {
    char magic[4] = {};
    std::ifstream(file, std::ios::binary).read(magic, sizeof magic);
    return std::string(magic, 4) == "\x7f" "ELF";
}

// The library search entries of the dynamic section, as "RUNPATH=<value>" / "RPATH=<value>".
std::vector<std::string> SearchEntries(const std::filesystem::path& file) {
    const std::string command = "readelf -d -W '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<std::string> entries;
    if (!pipe) return {"readelf could not be started"};
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text = line;
        for (const char* kind : {"RUNPATH", "RPATH"}) {
            if (text.find(std::string("(") + kind + ")") == std::string::npos) continue;
            const auto open = text.find('[');
            const auto close = text.rfind(']');
            entries.push_back(std::string(kind) + "=" + text.substr(open + 1, close - open - 1));
        }
    }
    return entries;
}

TEST(InstallLayout, EveryShippedFileSearchesOnlyItsOwnFolder) {
    int checked = 0;
    for (const auto& item : std::filesystem::directory_iterator(PLANDREL_BIN_DIR)) {
        if (!item.is_regular_file() || !IsElf(item.path())) continue;
        ++checked;
        EXPECT_EQ(SearchEntries(item.path()), std::vector<std::string>{"RUNPATH=$ORIGIN"})
            << item.path().filename().string();
    }
    EXPECT_GE(checked, 4) << "zorbex, quenrow, liblonticker.so and libplandrel_mail.so";
}

}  // namespace
