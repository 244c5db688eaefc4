/*
 * Writes files either by replacing them as a whole or by overwriting them in place. For a
 * replacement, the content goes into a temporary file in the same directory, which is synced and
 * then renamed over the target, so readers see the old file or the new one. Until the rename
 * succeeds, every failure removes the temporary file and leaves the target as it was.
 */
#include "common/file_write.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plandrel {
namespace {

Result<> failure(const std::filesystem::path& file, std::string_view step, int error) {
    return Result<>::failure(error, file.string() + ": " + std::string(step) + ": " + std::strerror(error));
}

// Writes all of `bytes`, resuming after interrupted and partial writes.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // After a partial write only the rest is tried again: 4 of 10 bytes written leaves 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void syncDirectory(const std::filesystem::path& directory) {
    // Makes the rename itself durable; a file system that cannot do it still has the file.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// `produce` fills the descriptor but must leave it open, as it is synced and closed here. A result
// of false means no replacement is wanted: the target stays and false is returned without an
// error.
Result<bool> ReplaceFileAtomically(const std::filesystem::path& file, const std::function<Result<bool>(int fd)>& produce,
                                   unsigned newFileMode) {
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    // Same directory, because rename cannot cross file systems; mkostemp fills in the X's in
    // place.
    std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return FailureOf<bool>(failure(file, "temporary file", errno));

    // The caller reads errno into `error` first, since close and unlink may overwrite it.
    auto abandon = [&](std::string_view step, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return FailureOf<bool>(failure(file, step, error));
    };

    struct stat old {};
    const bool replaces = ::stat(file.c_str(), &old) == 0;
    const mode_t mode = replaces ? (old.st_mode & 07777) : static_cast<mode_t>(newFileMode);
    // Root rewriting the service account's file must not take it away from that account.
    if (replaces && ::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) return abandon("chown", errno);
    // After fchown, which can clear the set-id bits; fchmod also ignores the umask.
    if (::fchmod(fd, mode) != 0) return abandon("chmod", errno);
    const Result<bool> produced = produce(fd);
    if (!produced || !produced.value()) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return produced;
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (::fsync(fd) != 0) return abandon("fsync", errno);
    // Not through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return FailureOf<bool>(failure(file, "close", error));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return FailureOf<bool>(failure(file, "rename", error));
    }
    syncDirectory(directory);
    return Result<bool>::success(true);
}

Result<> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode) {
    const Result<bool> replaced = ReplaceFileAtomically(
        file,
        [&](int fd) {
            if (const int error = writeAll(fd, bytes)) return FailureOf<bool>(failure(file, "write", error));
            return Result<bool>::success(true);
        },
        newFileMode);
    return replaced ? Result<>::success() : FailureOf<void>(replaced);
}

// Truncates on opening, so a failed write leaves the file shortened; the mode counts only for a
// new file.
Result<> WriteFileInPlace(const std::filesystem::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure(file, "open", errno);
    if (const int error = writeAll(fd, bytes)) {
        ::close(fd);
        return failure(file, "write", error);
    }
    if (::close(fd) != 0) return failure(file, "close", errno);
    return Result<>::success();
}

}  // namespace plandrel
