#pragma once
// Enciphering of the SMTP passwords kept in config.xml.
//
// AES-256-SIV (OpenSSL EVP) with a key derived from the pass phrase: deterministic, so the
// same password gives the same stored text and saving twice gives the same file, and
// authenticated, so a stored text that was changed or made under another pass phrase is
// refused with an error instead of turning into a wrong password. The stored text is the
// cipher output (16-byte tag, then the enciphered bytes) in the form of BytesToHex.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/pass_phrase.h"
#include "common/result.h"

namespace plandrel {


class PasswordCipher {
public:
    // Derives the key once (deliberately slow); keep the cipher for a whole load or save.
    explicit PasswordCipher(const PassPhrase& phrase);
    ~PasswordCipher();
    PasswordCipher(const PasswordCipher&) = default;
    PasswordCipher& operator=(const PasswordCipher&) = default;

    // The stored text, or why the password could not be enciphered.
    Result<std::string> encrypt(std::string_view plain) const;
    // The plain password, or why the stored text was refused.
    Result<std::string> decrypt(std::string_view stored) const;

private:
    std::array<std::uint8_t, 64> key_{};  // SIV takes two AES-256 keys
    bool keyReady_ = false;
};

inline Result<std::string> EncryptPassword(const PasswordCipher& cipher, std::string_view plain) {
    return cipher.encrypt(plain);
}
inline Result<std::string> DecryptPassword(const PasswordCipher& cipher, std::string_view stored) {
    return cipher.decrypt(stored);
}

// The cipher both programs use: the pass phrase of <programDir> (see ReadPassPhrase); or why
// the pass phrase file could not be used.
Result<PasswordCipher> PasswordCipherFor(const std::filesystem::path& programDir);

}  // namespace plandrel
