#pragma once
#include <string>
#include <utility>

namespace plandrel {

// Outcome of a request handed to the host (logind, ssh, ...): accepted or not, and when
// not, the host's own words for why. The dispatcher logs that text as the "last error".
struct RequestResult {
    bool ok = false;
    std::string errorText;

    static RequestResult success() { return {true, {}}; }
    static RequestResult failure(std::string text) { return {false, std::move(text)}; }
};

}  // namespace plandrel
