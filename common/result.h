#pragma once
// The outcome of a request to the host (logind, ssh) or of a task action. `code` is the
// system's number for it, an errno value; 0 when there is none. `errorText` holds the
// host's own words for a refusal (a D-Bus error message, what ssh said), empty when it
// gave none. The dispatcher logs `errorText`, or else the system's text for `code`.

#include <string>
#include <utility>

namespace plandrel {

struct Result {
    bool ok = false;
    int code = 0;
    std::string errorText;

    static Result success(int code = 0) { return {true, code, {}}; }
    static Result failure(int code, std::string text = {}) { return {false, code, std::move(text)}; }
    static Result failure(std::string text) { return {false, 0, std::move(text)}; }
};

}  // namespace plandrel
