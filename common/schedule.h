#pragma once
// Schedule evaluation as pure functions of a task, the moment and its timer's state.
// TaskScheduler applies what they decide to the timers; nothing here reads a clock.

#include <optional>
#include <vector>

#include "common/clock.h"
#include "common/config_model.h"

namespace plandrel {

// Seconds since midnight of a time of day, or nullopt when the parts are not a valid
// time (an unset -1 included). Such a time is never reached.
std::optional<int> TimeOfDaySeconds(int hour, int minute, int second);

// The seconds of a day at which the evaluation of `record` can decide differently from
// the second before (besides midnight): its valid start and stop times, ascending.
std::vector<int> TurningSeconds(const ConfigTask& record);

bool StartTimeReached(const ConfigTask& record, const LocalMoment& now);
bool StopTimeReached(const ConfigTask& record, const LocalMoment& now);

enum class ScheduleAction {
    None,
    EnableTimer,   // enable every timer tagged with the task's name
    DisableTimer,  // disable every timer tagged with the task's name
    RunNow,        // start-time task due: mark it fired, run it, disable its own timer
};

// What one evaluation does for `record` (its timer currently `timerEnabled`; `fired`: a
// start-time task already ran, or was due before the start, today). Only flags
// 1, 2, 3, 7, 9, 10, 11 and 15 ever act. A 7/15 window whose stop time lies before its
// start time spans midnight.
ScheduleAction DecideScheduleAction(const ConfigTask& record, const LocalMoment& now, bool timerEnabled,
                                    bool fired);

// At service start: a start-time task (flag 2 or 10) whose start time has already passed
// today waits for tomorrow.
bool AlreadyDueBeforeStart(const ConfigTask& record, const LocalMoment& now);

struct TimerInterval {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The task timer's interval: unset or negative parts count as 0, and an interval that
// adds up to nothing becomes 5 seconds.
TimerInterval TaskTimerInterval(const ConfigTask& record);

}  // namespace plandrel
