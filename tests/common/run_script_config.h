#pragma once
// The config.xml that scripts/run writes for its demo, taken from the script itself so that
// a test of it follows the script when it changes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace plandrel::testing {

// The here-document of `script` between "<<CONFIG" and its closing "CONFIG" line, with
// $demo replaced by `demoFolder`; empty when the script has none.
inline std::string RunScriptConfig(const std::filesystem::path& script, const std::string& demoFolder) {
    std::ifstream in(script);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string opening = "<<CONFIG\n";
    const auto begin = text.find(opening);
    if (begin == std::string::npos) return {};
    const auto body = begin + opening.size();
    const auto end = text.find("\nCONFIG\n", body);
    if (end == std::string::npos) return {};
    std::string config = text.substr(body, end + 1 - body);
    for (auto at = config.find("$demo"); at != std::string::npos; at = config.find("$demo", at + demoFolder.size()))
        config.replace(at, 5, demoFolder);
    return config;
}

}  // namespace plandrel::testing
