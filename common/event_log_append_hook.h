#pragma once
// Points inside an append where a test can end the writing process, to show that a
// writer dying at any of them leaves a log the next writer handles. The programs set no
// hook.

namespace plandrel {

enum class EventLogAppendStep {
    Locked,    // the lock is held, nothing changed yet
    Appended,  // the entry is in the file, the last-write mark still the old one
    Stamped,   // the mark describes the file again, the lock not yet released
};

using EventLogAppendHook = void (*)(EventLogAppendStep);

void SetEventLogAppendHook(EventLogAppendHook hook);
void ReachEventLogAppendStep(EventLogAppendStep step);

}  // namespace plandrel
