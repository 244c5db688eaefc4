/*
 * Obtains the pass phrase from its file, or the delivered one when that file does not exist.
 * ReadPassPhrase opens the file first and checks type and mode on the open descriptor, so the
 * checks and the read concern the same file even if the name is replaced meanwhile. Every refusal
 * is worded by the PhraseFileFailure pair.
 */
#include "common/pass_phrase.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

constexpr const char* kDeliveredPhrase = "79524hoblet913quantyx750";
constexpr std::size_t kMaxPhraseBytes = 4096;

Result<PassPhrase> PhraseFileFailure(const std::filesystem::path& file, const std::string& why, int code = 0) {
    return Result<PassPhrase>::failure(
        code, FillPlaceholders(SharedStrings().text(SharedText::PassPhraseFileUnusable), {file.string(), why}));
}

Result<PassPhrase> PhraseFileFailure(const std::filesystem::path& file, SharedText why) {
    return PhraseFileFailure(file, SharedStrings().text(why));
}

}  // namespace

// The class declares copying but no move, so even std::move copies a phrase; each copy wipes its
// own text here.
PassPhrase::~PassPhrase() { OPENSSL_cleanse(value_.data(), value_.size()); }

PassPhrase PassPhrase::Delivered() { return PassPhrase(kDeliveredPhrase); }

Result<PassPhrase> ReadPassPhrase(const std::filesystem::path& programDir) {
    const auto file = programDir / kPassPhraseFileName;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        // Only a file that does not exist leads to the delivered phrase. A symbolic link (ELOOP)
        // or a refused permission is an error.
        if (error == ENOENT) return Result<PassPhrase>::success(PassPhrase::Delivered());
        return PhraseFileFailure(file, std::strerror(error), error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return PhraseFileFailure(file, std::strerror(error), error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return PhraseFileFailure(file, SharedText::PassPhraseNotRegularFile);
    }
    // Any bit for group or others refuses the file: 0640 & 077 leaves 040, while 0600 leaves 0.
    if ((status.st_mode & 077) != 0) {
        ::close(fd);
        return PhraseFileFailure(file, SharedText::PassPhraseOpenToOthers);
    }

    // One byte more than allowed makes an overlong file show itself: 4096 bytes pass, while a
    // 4097th fills the buffer and is refused below.
    std::string content(kMaxPhraseBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            OPENSSL_cleanse(content.data(), content.size());
            return PhraseFileFailure(file, std::strerror(error), error);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    PassPhrase phrase(content);  // wiped when it goes out of scope
    OPENSSL_cleanse(content.data(), content.size());
    if (filled > kMaxPhraseBytes) {
        return PhraseFileFailure(file, FillPlaceholders(SharedStrings().text(SharedText::PassPhraseTooLong),
                                              {std::to_string(kMaxPhraseBytes)}));
    }

    // The buffer was read into at full size, so the zeros behind the bytes actually read are cut
    // off here.
    std::string value = phrase.reveal().substr(0, filled);
    // LF goes before CR, so "abc\r\n" becomes "abc", while "abc\n\n" keeps one LF. A file with
    // only a line break ends up empty and is refused.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (value.empty()) return PhraseFileFailure(file, SharedText::PassPhraseEmpty);
    return Result<PassPhrase>::success(PassPhrase(std::move(value)));
}

}  // namespace plandrel
