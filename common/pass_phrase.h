#pragma once
// The pass phrase from which the key of the stored passwords is derived. It is a setting, not
// a constant: both programs read it from the file "plandrel.passphrase" beside them, which only
// its owner may read. Without that file they use the delivered phrase, so that files written by
// a fresh installation stay readable by every other fresh installation.
//
// The phrase is never logged or shown; error texts name the file, never its content.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace plandrel {

inline constexpr std::string_view kPassPhraseFileName = "plandrel.passphrase";

class PassPhrase {
public:
    explicit PassPhrase(std::string value) : value_(std::move(value)) {}
    ~PassPhrase();
    PassPhrase(const PassPhrase&) = default;
    PassPhrase& operator=(const PassPhrase&) = default;

    static PassPhrase Delivered();
    // Only the key derivation reads this.
    const std::string& reveal() const { return value_; }

private:
    std::string value_;
};

// Reads <programDir>/plandrel.passphrase: its content without one trailing line break.
// A missing file gives the delivered phrase. A file that others than its owner may read or
// write, that cannot be read, or that is empty is an error: using another phrase then would
// make every stored password unreadable, or store new ones under the wrong key. The error
// says why the file could not be used.
Result<PassPhrase> ReadPassPhrase(const std::filesystem::path& programDir);

}  // namespace plandrel
