/*
 * Checks that event types turn into the matching syslog priorities, so a logged error keeps its
 * severity in the journal.
 */
#include <gtest/gtest.h>

#include <syslog.h>

#include "platform/journal/app_event_log.h"

namespace plandrel {
namespace {

TEST(AppEventLog, EventTypesBecomeSyslogPriorities) {
    EXPECT_EQ(SyslogPriorityOf(EventError), LOG_ERR);
    EXPECT_EQ(SyslogPriorityOf(EventWarning), LOG_WARNING);
    EXPECT_EQ(SyslogPriorityOf(EventInformation), LOG_INFO);
}

}  // namespace
}  // namespace plandrel
