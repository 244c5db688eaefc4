/*
 * Turns passwords into text for storage and back. The constructor derives the key once and notes
 * whether that worked; encrypt and decrypt check this before anything else and build their own
 * OpenSSL objects for each call. The two must agree on the layout (tag first), the associated data
 * and the leading format mark, or texts already stored are refused. PasswordCipherFor builds the
 * cipher from the phrase file.
 */
#include "common/password_cipher.h"

#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "common/hex_text.h"
#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

constexpr int kTagSize = 16;
// Fixed salt and label: the same phrase must give the same key in both programs and in
// every installation, and stored texts of this scheme are told apart from any other use.
constexpr std::string_view kSalt = "plandrel stored password key v1";
constexpr std::string_view kAssociatedData = "plandrel pwd v1";
// The count shapes the key just as the salt does: after a change, decrypt would refuse every text
// stored before.
constexpr int kIterations = 20000;
// Put before the password: a version mark, and SIV in OpenSSL refuses an empty message.
constexpr char kFormatMark = '\x01';

// The deleters let unique_ptr free the OpenSSL objects on every return path.
struct CipherDeleter {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

Result<std::string> failed(std::string what) { return Result<std::string>::failure(std::move(what)); }

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

PasswordCipher::PasswordCipher(const PassPhrase& phrase) {
    const std::string& secret = phrase.reveal();
    // PBKDF2 fills all 64 bytes of key_ from the phrase. A constructor cannot return a Result, so
    // a failure is kept in keyReady_ and reported by the first encrypt or decrypt.
    keyReady_ = PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), bytesOf(kSalt),
                                  static_cast<int>(kSalt.size()), kIterations, EVP_sha256(),
                                  static_cast<int>(key_.size()), key_.data()) == 1;
}

// Copies of a cipher hold their own key, and each wipes it when destroyed.
PasswordCipher::~PasswordCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

Result<std::string> PasswordCipher::encrypt(std::string_view plain) const {
    if (!keyReady_) return failed(SharedStrings().text(SharedText::EncryptNoKey));
    const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr));
    const ContextPtr context(EVP_CIPHER_CTX_new());
    if (!cipher || !context) return failed(SharedStrings().text(SharedText::EncryptCipherMissing));

    std::string message;
    message.reserve(plain.size() + 1);
    message += kFormatMark;
    message += plain;
    // The first 16 bytes are kept for the tag, which is known only at the end. SIV adds no
    // padding, so an 8-byte password, 9 with its mark, ends as 16 + 9 = 25 bytes after the resize.
    Bytes out(kTagSize + message.size() + 16);
    int length = 0;
    int finalLength = 0;
    // The order is fixed: associated data first, marked as such by the null output, then the whole
    // message in a single update, since SIV computes its tag over all of it before enciphering.
    // The second update overwrites length, which then counts message bytes only.
    const bool ok =
        EVP_EncryptInit_ex2(context.get(), cipher.get(), key_.data(), nullptr, nullptr) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(kAssociatedData),
                          static_cast<int>(kAssociatedData.size())) == 1 &&
        EVP_EncryptUpdate(context.get(), out.data() + kTagSize, &length, bytesOf(message),
                          static_cast<int>(message.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), out.data() + kTagSize + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, out.data()) == 1;
    // The message holds the plain password, so it is wiped before the outcome is looked at.
    OPENSSL_cleanse(message.data(), message.size());
    if (!ok) return failed(SharedStrings().text(SharedText::EncryptFailed));
    out.resize(kTagSize + static_cast<std::size_t>(length + finalLength));
    return Result<std::string>::success(BytesToHex(out));
}

Result<std::string> PasswordCipher::decrypt(std::string_view stored) const {
    if (!keyReady_) return failed(SharedStrings().text(SharedText::DecryptNoKey));
    Bytes in = HexToBytes(stored);
    // Anything shorter than a tag cannot be a stored text; the upper limit of 1 MiB keeps the
    // length casts to int below in range.
    if (in.size() < kTagSize || in.size() > (1u << 20))
        return failed(SharedStrings().text(SharedText::StoredPasswordInvalid));
    const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr));
    const ContextPtr context(EVP_CIPHER_CTX_new());
    if (!cipher || !context) return failed(SharedStrings().text(SharedText::DecryptCipherMissing));

    const std::size_t cipherLength = in.size() - kTagSize;
    std::string plain(cipherLength + 16, '\0');
    auto* plainBytes = reinterpret_cast<unsigned char*>(plain.data());
    int length = 0;
    int finalLength = 0;
    // The expected tag has to be set before the message goes in, because SIV compares it while
    // deciphering. The associated data must be the same as in encrypt.
    const bool ok =
        EVP_DecryptInit_ex2(context.get(), cipher.get(), key_.data(), nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, in.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(kAssociatedData),
                          static_cast<int>(kAssociatedData.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), plainBytes, &length, in.data() + kTagSize,
                          static_cast<int>(cipherLength)) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plainBytes + length, &finalLength) == 1;
    // Shortened only on success: after a failure plain keeps its full size, so the wipe below
    // covers all that may have been written.
    if (ok) plain.resize(static_cast<std::size_t>(length + finalLength));
    if (!ok || plain.empty() || plain.front() != kFormatMark) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return failed(SharedStrings().text(SharedText::StoredPasswordUndecipherable));
    }
    // For an empty password the message was the mark alone, so an empty string is a valid success
    // here.
    plain.erase(0, 1);
    return Result<std::string>::success(std::move(plain));
}

Result<PasswordCipher> PasswordCipherFor(const std::filesystem::path& programDir) {
    const Result<PassPhrase> phrase = ReadPassPhrase(programDir);
    if (!phrase) return FailureOf<PasswordCipher>(phrase);
    return Result<PasswordCipher>::success(PasswordCipher(phrase.value()));
}

}  // namespace plandrel
