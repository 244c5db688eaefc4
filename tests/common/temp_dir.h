/*
 * Gives a test its own directory under the system's temporary path and removes it with its content
 * when the object goes out of scope. Helpers write a file into it and read a file back byte for
 * byte.
 */
#pragma once
// A fresh directory per test, removed afterwards: tests never touch the program directory.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace plandrel::testing {

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X characters in the buffer it is given, so the pattern must be a
        // writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "plandrel-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // A directory without owner rights could not be emptied, so they are added back first. The
        // error code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time, while the other object may still use
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    std::filesystem::path write(std::string_view name, std::string_view content) const {
        const auto file = path_ / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace plandrel::testing
