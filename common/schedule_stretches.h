#pragma once
// The day cut at every valid start and stop time of a task table. Within one stretch of
// one day every time comparison the schedule makes comes out the same, so an evaluation
// can decide differently from the last one only in another stretch, or after a timer was
// switched or a task ran.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "common/config_model.h"

namespace plandrel {

struct ScheduleStretch {
    std::int64_t day = 0;
    int weekday = 0;
    std::size_t index = 0;  // how many cut points lie at or before the moment
    bool operator==(const ScheduleStretch&) const = default;
};

class ScheduleStretches {
public:
    explicit ScheduleStretches(const TaskTable& table = {});
    ScheduleStretch StretchOf(const LocalMoment& now) const;
    // The first cut point after `secondOfDay` on the same day, if there is one.
    std::optional<int> NextCutAfter(int secondOfDay) const;

private:
    std::vector<int> cuts_;  // seconds of the day, ascending, each once
};

}  // namespace plandrel
