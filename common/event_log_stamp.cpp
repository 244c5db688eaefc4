/*
 * Keeps one process-wide map from log path to stamp; remembering, forgetting and comparing each
 * hold its mutex for the whole call, so threads can mix them.
 */
#include "common/event_log_stamp.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace plandrel {

namespace {

struct WrittenLogs {
    std::mutex mutex;
    std::unordered_map<std::string, EventLogStamp> stamps;
};

WrittenLogs& Written() {
    static WrittenLogs written;
    return written;
}

// Normalises the text only, without asking the file system: "logs/./log.xml" and "logs/log.xml"
// share a key, a relative and an absolute path to one file do not.
std::string KeyOf(const std::filesystem::path& logFile) {
    return logFile.lexically_normal().string();
}

}  // namespace

EventLogStamp EventLogStamp::Of(const struct stat& status) {
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

void RememberWrittenLog(const std::filesystem::path& logFile, const EventLogStamp& stamp) {
    auto& written = Written();
    const std::lock_guard lock(written.mutex);
    written.stamps[KeyOf(logFile)] = stamp;
}

void ForgetWrittenLog(const std::filesystem::path& logFile) {
    auto& written = Written();
    const std::lock_guard lock(written.mutex);
    written.stamps.erase(KeyOf(logFile));
}

bool IsLastWrittenLog(const std::filesystem::path& logFile, const EventLogStamp& stamp) {
    auto& written = Written();
    const std::lock_guard lock(written.mutex);
    const auto it = written.stamps.find(KeyOf(logFile));
    return it != written.stamps.end() && it->second == stamp;
}

}  // namespace plandrel
