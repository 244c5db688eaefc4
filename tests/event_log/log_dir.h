/*
 * Gives each test a directory of its own and the path of a log.xml inside it, which does not exist
 * until the test or the log functions write it. Put and Slurp move raw bytes past the log
 * functions, so a test can plant any content and check the exact result. KeptAside finds the
 * copies of broken files next to the log.
 */
#pragma once
// A fresh temporary program directory per test, removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace plandrel::test {

class LogDir : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "eventlog-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so the string must be writable
        // and holds the real name only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        log = dir / "log.xml";
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may leave the log read-only or not create it at all; errors are ignored here so
        // that cleaning up never fails a test.
        std::filesystem::permissions(log, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // A missing file gives an empty string, the same as an empty one.
    static std::string Slurp(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Writes by length and not up to a zero byte, so content with embedded zeros arrives whole. An
    // existing file is truncated and keeps its mode.
    static void Put(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                      static_cast<std::streamsize>(bytes.size()));
    }
    // The order of the directory listing is unspecified, so front() is meaningful only when there
    // is exactly one copy.
    std::vector<std::filesystem::path> KeptAside() const {
        std::vector<std::filesystem::path> aside;
        for (const auto& item : std::filesystem::directory_iterator(dir))
            if (item.path().filename().string().starts_with("log.xml.broken-")) aside.push_back(item.path());
        return aside;
    }

    std::filesystem::path dir;
    std::filesystem::path log;
};

}  // namespace plandrel::test
