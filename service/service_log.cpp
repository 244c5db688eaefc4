/*
 * Builds a log writer that takes the time once per entry, so log.xml and the mirror line show the
 * same moment. The writer owns its path but only borrows the stream, which must stay open as long
 * as the writer is used.
 */
#include "service/service_log.h"

#include <ctime>

#include "common/event_log.h"
#include "common/event_log_time.h"

namespace plandrel {

LogWriter MakeServiceLogWriter(std::filesystem::path programDirectory, std::FILE* mirror) {
    return [programDirectory = std::move(programDirectory), mirror](const std::string& source,
                                                                     const std::string& message) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        WriteLog(programDirectory, source, message, local);
        if (!mirror) return;
        std::fprintf(mirror, "%s %s: %s\n", LogTimeText(local).c_str(), source.c_str(), message.c_str());
        std::fflush(mirror);
    };
}

}  // namespace plandrel
