#pragma once
#include <string>
#include <vector>

#include "platform/journal/app_event_log.h"

namespace plandrel::testing {

// Catches the application event log's entries instead of writing to the journal.
class RecordingEventLog : public AppEventLog {
public:
    struct Entry {
        int type;
        int id;
        std::string text;
    };
    void LogEvent(int eventType, int eventId, const std::string& text) override {
        entries.push_back({eventType, eventId, text});
    }
    std::vector<Entry> entries;
};

}  // namespace plandrel::testing
