#pragma once
// Tasks the service loads without complaint but will never start: a kind it does not know
// (refused only when the task would run), a flag its evaluation does not act on, a
// start-stop window that closes the second it opens, a schedule that reaches no start (no
// day chosen, a start time that is no time of day).

#include <optional>
#include <string>

#include "common/config_model.h"

namespace plandrel {

// Why the service would never start `record`, in words for the administrator; nothing when
// it starts it at some time.
std::optional<std::string> NeverRunsReason(const ConfigTask& record);

}  // namespace plandrel
