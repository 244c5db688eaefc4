/*
 * Keeps one process-wide callback and hands it each append step reached; with none set, nothing
 * happens.
 */
#include "common/event_log_append_hook.h"

#include <atomic>

namespace plandrel {

namespace {
std::atomic<EventLogAppendHook> hook{nullptr};
}  // namespace

void SetEventLogAppendHook(EventLogAppendHook newHook) { hook.store(newHook); }

void ReachEventLogAppendStep(EventLogAppendStep step) {
    // A single load, so the pointer tested is the pointer called.
    if (const EventLogAppendHook current = hook.load()) current(step);
}

}  // namespace plandrel
