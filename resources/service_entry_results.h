#pragma once
// The entries the service writes about a task's run, as the configuration program reads
// them back from the log it shows, and the words a result is shown in.

#include <optional>
#include <string>
#include <string_view>

#include "common/task_health.h"

namespace plandrel {

const EntryResults& ServiceEntryResults();
inline std::optional<std::string> ResultOfEntry(std::string_view message) { return ServiceEntryResults().of(message); }
inline std::string ResultWords(const std::optional<std::string>& result) { return ServiceEntryResults().words(result); }

}  // namespace plandrel
