#pragma once
// When the schedule next needs an evaluation. Between two start or stop times of one day
// every comparison the evaluation makes comes out the same, so an evaluation that would
// switch no timer and run no task now would do nothing either at any later second of
// the same stretch: the service may sleep until the next cut point or midnight.

#include <vector>

#include "common/clock.h"
#include "common/schedule_stretches.h"
#include "common/config_model.h"

namespace plandrel {

// Whether an evaluation at `now` would switch a timer or run a task. `timerEnabled[i]` is
// the state of task i's timer; a task beyond its end has no timer (never enabled, and
// switching its name touches only the timers that exist). `fired[i]`: task i, a start-time
// task, already ran today (missing entries count as not fired).
bool EvaluationWouldAct(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                        const LocalMoment& now);

// Seconds of local time from `now` to the first second, `now` included, whose evaluation
// could act: 0 while an evaluation at `now` would still act, otherwise the next start or
// stop time of any task that day, or the next midnight (a new day clears the fired marks
// and turns the weekday).
int SecondsToNextDecision(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                          const ScheduleStretches& stretches, const LocalMoment& now);

}  // namespace plandrel
