/*
 * Writes event and debug lines to the systemd journal and, when that call reports an error, hands
 * the text to syslog. LogEvent gets its priority from SyslogPriorityOf, while LogDebug uses
 * LOG_DEBUG. The object's state is just the identifier.
 */
#include "platform/journal/app_event_log.h"

#include <syslog.h>
#include <systemd/sd-journal.h>

namespace plandrel {

int SyslogPriorityOf(int eventType) {
    switch (eventType) {
    case EventError: return LOG_ERR;
    case EventWarning: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

JournalEventLog::JournalEventLog(std::string identifier) : identifier_(std::move(identifier)) {}

void JournalEventLog::LogEvent(int eventType, int eventId, const std::string& text) {
    const int priority = SyslogPriorityOf(eventType);
    // Each format string is followed by its value, and nullptr must end the list.
    const int sent = sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", priority,
                                     "SYSLOG_IDENTIFIER=%s", identifier_.c_str(), "PLANDREL_EVENT_ID=%d", eventId,
                                     "PLANDREL_EVENT_TYPE=%d", eventType, nullptr);
    if (sent >= 0) return;
    // openlog keeps this pointer, not a copy, so identifier_ has to live until closelog.
    openlog(identifier_.c_str(), LOG_PID, LOG_DAEMON);
    syslog(priority, "[%d] %s", eventId, text.c_str());
    closelog();
}

void JournalEventLog::LogDebug(const std::string& text) {
    if (sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", LOG_DEBUG, "SYSLOG_IDENTIFIER=%s",
                        identifier_.c_str(), nullptr) >= 0)
        return;
    openlog(identifier_.c_str(), LOG_PID, LOG_DAEMON);
    syslog(LOG_DEBUG, "%s", text.c_str());
    closelog();
}

}  // namespace plandrel
