/*
 * Creates the pass phrase file with fresh random content. The phrase is drawn and encoded in
 * memory before the file exists, so a lack of random numbers leaves nothing on disk. Once the file
 * is created, a failing step unlinks it again, as a partial phrase would otherwise block the next
 * attempt and be read as the real one.
 */
#include "common/pass_phrase_file.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "common/pass_phrase.h"
#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

constexpr std::size_t kRandomBytes = 32;

}  // namespace

Result<> CreatePassPhraseFile(const std::filesystem::path& programDir, uid_t owner, gid_t group) {
    const auto file = programDir / kPassPhraseFileName;
    const auto fail = [&](const std::string& step, int error) {
        return Result<>::failure(error, file.string() + ": " + step + ": " + std::strerror(error));
    };
    std::array<unsigned char, kRandomBytes> random{};
    // Base64 makes 4 characters of every 3 bytes begun: 32 bytes give 4 * 11 = 44, and one more
    // byte takes the NUL that EVP_EncodeBlock adds.
    std::array<unsigned char, 4 * ((kRandomBytes + 2) / 3) + 1> text{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::NoRandomNumbers), {file.string()}));
    const int length = EVP_EncodeBlock(text.data(), random.data(), static_cast<int>(random.size()));
    OPENSSL_cleanse(random.data(), random.size());

    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        OPENSSL_cleanse(text.data(), text.size());
        return fail("open", errno);
    }
    const auto abandon = [&](const std::string& step) {
        // Saved first, because close and unlink may change errno.
        const int error = errno;
        ::close(fd);
        ::unlink(file.c_str());
        OPENSSL_cleanse(text.data(), text.size());
        return fail(step, error);
    };
    if (::fchmod(fd, 0600) != 0) return abandon("chmod");
    if (::geteuid() == 0 && ::fchown(fd, owner, group) != 0) return abandon("chown");
    // The line break replaces the NUL, so 45 bytes are written; ReadPassPhrase takes it off again.
    text[static_cast<std::size_t>(length)] = '\n';
    const std::size_t size = static_cast<std::size_t>(length) + 1;
    if (::write(fd, text.data(), size) != static_cast<ssize_t>(size)) return abandon("write");
    if (::fsync(fd) != 0) return abandon("fsync");
    OPENSSL_cleanse(text.data(), text.size());
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        return fail("close", error);
    }
    return Result<>::success();
}

}  // namespace plandrel
