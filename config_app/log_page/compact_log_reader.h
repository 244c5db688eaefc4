#pragma once
// log.xml in one streaming pass into a CompactLog, for logs of a million entries. The pass
// knows the form the service writes (an optional declaration, <log>, entries of time,
// source and msg with the five predefined entities and character references, </log>);
// a file in any other form, or not well-formed, gives nullopt, and the event log's full
// reader then gives the exact verdict and message.

#include <filesystem>
#include <optional>

#include "config_app/log_page/log_source.h"

namespace plandrel {

std::optional<LogReading> ReadCompactLog(const std::filesystem::path& logFile);

}  // namespace plandrel
