/*
 * Collects the turning seconds of a whole task table into one sorted list and answers by binary
 * search which stretch a moment lies in and where the next one begins.
 */
#include "common/schedule_stretches.h"

#include <algorithm>

#include "common/schedule.h"

namespace plandrel {

ScheduleStretches::ScheduleStretches(const TaskTable& table) {
    for (const ConfigTask& record : table) {
        const std::vector<int> turning = TurningSeconds(record);
        cuts_.insert(cuts_.end(), turning.begin(), turning.end());
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
}

ScheduleStretch ScheduleStretches::StretchOf(const LocalMoment& now) const {
    // A cut belongs to the stretch it opens: with cuts 28800 and 61200, second 28799 has index 0
    // and 28800 has index 1.
    const auto reached = std::upper_bound(cuts_.begin(), cuts_.end(), now.secondOfDay);
    return {now.day, now.weekday, static_cast<std::size_t>(reached - cuts_.begin())};
}

std::optional<int> ScheduleStretches::NextCutAfter(int secondOfDay) const {
    const auto next = std::upper_bound(cuts_.begin(), cuts_.end(), secondOfDay);
    if (next == cuts_.end()) return std::nullopt;
    return *next;
}

}  // namespace plandrel
