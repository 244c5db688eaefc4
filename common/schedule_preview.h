#pragma once
// What the task list shows beside each task: a short summary of its schedule and
// the next time it will run. The next run is found by replaying the service's own
// evaluation rules (schedule.h) from a service start at `now`, which is what a save in the
// configuration program brings about.

#include <cstddef>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/string_table.h"
#include "common/config_model.h"
#include "common/shared_text.h"

namespace plandrel {

// For example "alle 00:10:00, werktags" or "um 08:00:00, Sa, So", in the words of
// `texts` (the configuration program's table).
std::string ScheduleSummary(const ConfigTask& record, const StringTable<SharedText>& texts);

// The short name of a weekday ("Mo" ... "So"), Monday first (0 to 6).
SharedText WeekdayAbbreviation(std::size_t mondayFirst);

// The first moment at or after `now` at which the service would run the task, looking at
// most `horizonDays` days ahead; nothing when it would not run in that time (or never).
std::optional<LocalMoment> NextRun(const ConfigTask& record, const LocalMoment& now, int horizonDays = 8);

}  // namespace plandrel
