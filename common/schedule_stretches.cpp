#include "common/schedule_stretches.h"

#include <algorithm>

#include "common/schedule.h"

namespace plandrel {

ScheduleStretches::ScheduleStretches(const TaskTable& table) {
    for (const TaskRecord& record : table) {
        // Times that are no valid time of day are never reached: they cut nothing.
        if (const auto start = TimeOfDaySeconds(record.StartHour, record.StartMin, record.StartSec))
            cuts_.push_back(*start);
        if (const auto stop = TimeOfDaySeconds(record.StopHour, record.StopMin, record.StopSec))
            cuts_.push_back(*stop);
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
}

ScheduleStretch ScheduleStretches::StretchOf(const LocalMoment& now) const {
    const auto reached = std::upper_bound(cuts_.begin(), cuts_.end(), now.secondOfDay);
    return {now.day, now.weekday, static_cast<std::size_t>(reached - cuts_.begin())};
}

}  // namespace plandrel
