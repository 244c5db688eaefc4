#pragma once
// The application event log: where the service's host reports what happened outside
// log.xml (installation, an invalid command line, a task list that cannot be loaded).
// On Linux that is the journal under the identifier "zorbex"; the event type becomes
// the priority and the event id travels along.

#include <string>

namespace plandrel {

enum AppEventType : int { EventError = 1, EventWarning = 2, EventInformation = 4 };

class AppEventLog {
public:
    virtual ~AppEventLog() = default;
    virtual void LogEvent(int eventType, int eventId, const std::string& text) = 0;
    // A line for whoever follows the service closely (priority debug), no application
    // event: how the host's state changed, say.
    virtual void LogDebug(const std::string& text) = 0;
};

// syslog priority of an event type: error -> LOG_ERR, warning -> LOG_WARNING, anything
// else -> LOG_INFO.
int SyslogPriorityOf(int eventType);

// Writes to the journal with the fields SYSLOG_IDENTIFIER=<identifier>, PRIORITY and
// PLANDREL_EVENT_ID; where no journal listens, to syslog as "[<id>] <text>".
class JournalEventLog final : public AppEventLog {
public:
    explicit JournalEventLog(std::string identifier = "zorbex");
    void LogEvent(int eventType, int eventId, const std::string& text) override;
    void LogDebug(const std::string& text) override;

private:
    std::string identifier_;
};

}  // namespace plandrel
