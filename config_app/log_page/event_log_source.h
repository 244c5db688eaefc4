#pragma once
// The log page's source in the program: the event log reader, writer lock and reset that
// the service uses too (common/event_log.h), seen through the page's LogSource.

#include <memory>

#include "config_app/log_page/log_source.h"

namespace plandrel {

// Safe to read from a worker thread: every call opens the file anew.
std::unique_ptr<LogSource> MakeEventLogSource();

}  // namespace plandrel
