#pragma once
// Captures application event log entries and debug lines instead of sending them to the
// journal.
#include <string>
#include <vector>

#include "platform/journal/app_event_log.h"

namespace plandrel::testing {

struct EventEntry {
    int type;
    int id;
    std::string text;
    bool operator==(const EventEntry&) const = default;
};

class RecordingEventLog final : public AppEventLog {
public:
    void LogEvent(int eventType, int eventId, const std::string& text) override {
        entries.push_back({eventType, eventId, text});
    }
    void LogDebug(const std::string& text) override { debugLines.push_back(text); }
    std::vector<EventEntry> entries;
    std::vector<std::string> debugLines;
};

}  // namespace plandrel::testing
