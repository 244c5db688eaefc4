/*
 * Reads a file through a raw descriptor without following a symbolic link at its last path
 * component, and words the refusal for such a link. ReadOwnFile opens the file and leaves the
 * reading to ReadToEnd; the link test is separate and opens nothing.
 */
#include "common/own_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/unique_fd.h"

namespace plandrel {

bool ReadToEnd(int fd, std::string& out) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

int ReadOwnFile(const std::filesystem::path& file, std::string& out) {
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return errno;
    // EIO stands in when errno is 0, so that a failed read cannot be returned as the 0 that means
    // success.
    return ReadToEnd(fd.get(), out) ? 0 : (errno ? errno : EIO);
}

std::string SymbolicLinkRefusalText(const std::filesystem::path& file) {
    return FillPlaceholders(SharedStrings().text(SharedText::FileIsSymbolicLink), {file.string()});
}

std::optional<std::string> SymbolicLinkRefusal(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    return SymbolicLinkRefusalText(file);
}

}  // namespace plandrel
