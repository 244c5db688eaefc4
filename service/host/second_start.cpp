/*
 * Words a refused start from the lock's outcome, tells it on standard error and in the event log,
 * and returns the exit status without ending the process itself.
 */
#include "service/host/second_start.h"

#include <cstdio>
#include <string>

#include "common/string_table.h"
#include "platform/journal/app_event_log.h"
#include "platform/process/service_instance_lock.h"
#include "platform/systemd/service_unit.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {
constexpr int kRefusedStartEventId = 110;
}

int RefuseStart(const ServiceInstanceLock& lock, const char* lockFile, AppEventLog& eventLog) {
    const bool another = lock.outcome() == ServiceInstanceLock::Outcome::HeldByAnother;
    // A holder of 0 or less names no process, so the message shows "?" in its place. Only the
    // already-running text uses it; the other one carries the lock file and the lock's error.
    const std::string pid = lock.holder() > 0 ? std::to_string(lock.holder()) : "?";
    const std::string text =
        another ? FillPlaceholders(ServiceStrings().text(ServiceText::AlreadyRunning), {pid})
                : FillPlaceholders(ServiceStrings().text(ServiceText::InstanceLockFailed), {lockFile, lock.error()});
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    eventLog.LogEvent(EventError, kRefusedStartEventId, text);
    return another ? kExitAlreadyRunning : 1;
}

}  // namespace plandrel
