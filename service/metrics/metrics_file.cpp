#include "service/metrics/metrics_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unique_fd.h"

namespace plandrel {

namespace {

Result<> Failure(const std::filesystem::path& folder, std::string_view step, int error) {
    return Result<>::failure(error, (folder / kMetricsFileName).string() + ": " + std::string(step) + ": " +
                                        std::strerror(error));
}

}  // namespace

Result<> WriteMetricsFile(const std::filesystem::path& folder, std::string_view text) {
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return Failure(folder, "open folder", errno);
    // mkostemp on the folder's descriptor: the temporary lands in the folder just opened,
    // however its path changes meanwhile; O_EXCL keeps it from opening a link put there.
    std::string temporary = "/proc/self/fd/" + std::to_string(dir.get()) + "/." + kMetricsFileName + ".XXXXXX";
    const UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return Failure(folder, "temporary file", errno);
    const std::string name = temporary.substr(temporary.rfind('/') + 1);
    const auto abandon = [&](std::string_view step, int error) {
        ::unlinkat(dir.get(), name.c_str(), 0);
        return Failure(folder, step, error);
    };
    if (::fchmod(file.get(), 0644) != 0) return abandon("chmod", errno);
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t written = ::write(file.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return abandon("write", errno);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // No fsync: the file is rewritten within a second of any change, and a crash that loses
    // the newest one leaves the previous one, as the rename replaces it whole.
    if (::renameat(dir.get(), name.c_str(), dir.get(), kMetricsFileName) != 0) return abandon("rename", errno);
    return Result<>::success();
}

Result<> MakeMetricsFolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder.lexically_normal()) {
        made /= part;
        if (::mkdir(made.c_str(), 0755) == 0) {
            if (::chmod(made.c_str(), 0755) != 0) return Result<>::failure(errno, made.string() + ": " + std::strerror(errno));
        } else if (errno != EEXIST) {
            return Result<>::failure(errno, made.string() + ": " + std::strerror(errno));
        }
    }
    return Result<>::success();
}

}  // namespace plandrel
