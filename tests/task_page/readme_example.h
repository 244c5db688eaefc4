#pragma once
// The example config.xml of README.md ("the whole file"), read out of the README itself so
// that the tests and the example cannot drift apart.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace plandrel::testing {

inline std::string ReadmeExampleConfig() {
    std::ifstream in(PLANDREL_SOURCE_DIR "/README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto intro = readme.find("(the whole file");
    const std::string fence = "```xml\n";
    const auto begin = intro == std::string::npos ? intro : readme.find(fence, intro);
    const auto end = begin == std::string::npos ? begin : readme.find("```", begin + fence.size());
    EXPECT_NE(end, std::string::npos) << "README.md has no example config.xml";
    if (end == std::string::npos) return {};
    return readme.substr(begin + fence.size(), end - begin - fence.size());
}

// `text` with the first `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace plandrel::testing
