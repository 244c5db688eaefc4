#pragma once
// When the evaluation of one task can next act. Between two of its start or stop times
// (and midnight, where the weekday turns and the fired mark of yesterday is void) every
// comparison the evaluation makes for a task comes out the same, so as long as the timers
// of its name are not switched, the first of those seconds at which its evaluation would
// switch a timer or run it is the only one the plan needs to know of.

#include <cstdint>
#include <optional>

#include "common/clock.h"
#include "common/config_model.h"

namespace plandrel {

// Switching is by name: what matters is whether some timer of the name is still on (a
// disabling would act) or still off (an enabling would). Only timers that exist count.
struct NameTimers {
    bool anyOn = false;
    bool anyOff = false;
};

// The marks a start-time task leaves: the local day it last ran (or was due before the
// service started), so that a new day needs no walk to clear them.
using FiredDay = std::optional<std::int64_t>;

// The first moment, `now` included and at most eight days ahead, at which an evaluation of
// `record` would act while its own timer stays `timerEnabled` and those of its name stay
// as `timers` says. Nothing: it would not act before something is switched.
std::optional<LocalMoment> NextDecision(const ConfigTask& record, const LocalMoment& now, bool timerEnabled,
                                        NameTimers timers, FiredDay firedDay);

// The next start of a task that runs at its start time (flags 2 and 10), `now` included:
// the same answer with a service and without one. Nothing for every other kind.
std::optional<LocalMoment> NextStartTime(const ConfigTask& record, const LocalMoment& now, FiredDay firedDay);

// When `record` next runs as far as anyone can tell without a running service: the next
// start of a start-time task; nothing for a task whose interval counts from the service's
// start (its grid is not known before it starts). `--list` and the configuration
// program both show this when no service answers.
std::optional<LocalMoment> UnplannedNextRun(const ConfigTask& record, const LocalMoment& now);
// True for a task driven by an interval: it does run, but without a service its next run
// cannot be told (UnplannedNextRun gives nothing for it, as for a task that never runs).
inline bool CountsFromServiceStart(const ConfigTask& record) { return (record.flag & FlagInterval) != 0; }

// The first moment from `now` on at which the evaluation switches the timer of `record`,
// now off, on again; nothing when it never does.
std::optional<LocalMoment> NextEnabling(const ConfigTask& record, const LocalMoment& now);

// Seconds of local time from `now` to the first second, `now` included, whose evaluation
// of `table` could act, at most to the next midnight. `timerEnabled[i]` is the state of task
// i's timer; a task beyond its end has no timer. `fired[i]`: task i already ran today.
int SecondsToNextDecision(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                          const LocalMoment& now);

// A local moment as one count of seconds, and back: the plan's time line.
std::int64_t LocalSecond(const LocalMoment& moment);
LocalMoment MomentAtLocalSecond(std::int64_t second);

}  // namespace plandrel
