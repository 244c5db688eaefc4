#pragma once
// How both programs show a moment to people: "16.12.2026 09:10:00", the same in quenrow's
// task list and in the table of "zorbex --list". The socket and --json keep ISO 8601, and
// log.xml keeps the time text of its locale; these turn either into the shown form.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

std::string ShownTime(const std::tm& localTime);
// "2026-12-16T09:10:00+01:00" (control_protocol.h's IsoLocalTime) as shown: the service's
// local clock reading, which is the reading of this machine; nothing when it is no such time.
std::optional<std::string> ShownTimeOfIso(std::string_view iso);
// A log entry's time text (event_log_time.h), read in this process's locale; nothing when it
// does not read.
std::optional<std::string> ShownTimeOfLogText(std::string_view text);

}  // namespace plandrel
