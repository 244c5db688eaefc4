/*
 * Decides from a task's flag, its times and the given moment whether its timer is switched or the
 * task runs now. DecideScheduleAction picks the rule by the exact flag combination and asks
 * StartTimeReached and StopTimeReached, or Window where a stop time counts. Nothing is remembered
 * between calls: the timer's state and the fired mark come from the caller.
 */
#include "common/schedule.h"

#include <algorithm>

namespace plandrel {

// Results run from 0 to 86399 (23:59:59).
std::optional<int> TimeOfDaySeconds(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    return hour * 3600 + minute * 60 + second;
}

namespace {

std::optional<int> StartOf(const ConfigTask& record) {
    return TimeOfDaySeconds(record.start.hour, record.start.min, record.start.sec);
}
std::optional<int> StopOf(const ConfigTask& record) {
    return TimeOfDaySeconds(record.stop.hour, record.stop.min, record.stop.sec);
}

// Whether a start-stop window is open now and whether it is closed now. The two are not
// each other's negation: before the start of a same-day window the timer is left alone
// (it was switched off at yesterday's stop), only the stop time switches it off.
struct WindowState {
    bool open = false;
    bool closed = false;
};

// An invalid time counts as never reached: without a valid stop the window stays open from its
// start to midnight, and without a valid start it never opens.
WindowState Window(const ConfigTask& record, const LocalMoment& now) {
    const auto start = StartOf(record);
    const auto stop = StopOf(record);
    const bool startReached = StartTimeReached(record, now);
    const bool stopReached = StopTimeReached(record, now);
    // With 22:00 to 06:00, at 23:00 both times are reached and at 03:00 neither is, so the window
    // is open; at 12:00 only the stop is reached, so it is closed.
    if (start && stop && *stop < *start) {
        // Spans midnight: open from the start time to midnight and from midnight to the
        // stop time, closed in between.
        return {startReached || !stopReached, stopReached && !startReached};
    }
    // Equal start and stop times come here too, and such a window never opens, as both are reached
    // in the same second.
    return {startReached && !stopReached, stopReached};
}

}  // namespace

std::vector<int> TurningSeconds(const ConfigTask& record) {
    std::vector<int> seconds;
    if (const auto start = StartOf(record)) seconds.push_back(*start);
    if (const auto stop = StopOf(record)) seconds.push_back(*stop);
    // A window across midnight has its stop before its start, hence the sort. Equal times stay in
    // the list twice.
    std::sort(seconds.begin(), seconds.end());
    return seconds;
}

bool StartTimeReached(const ConfigTask& record, const LocalMoment& now) {
    const auto start = StartOf(record);
    return start && *start <= now.secondOfDay;
}

bool StopTimeReached(const ConfigTask& record, const LocalMoment& now) {
    const auto stop = StopOf(record);
    return stop && *stop <= now.secondOfDay;
}

ScheduleAction DecideScheduleAction(const ConfigTask& record, const LocalMoment& now, bool timerEnabled, bool fired) {
    // The range test comes before the indexing; a weekday outside 0 to 6 counts as not chosen.
    const bool chosenDay = now.weekday >= 0 && now.weekday < 7 && record.days[static_cast<std::size_t>(now.weekday)];
    switch (record.flag) {
    case FlagInterval:
        return timerEnabled ? ScheduleAction::None : ScheduleAction::EnableTimer;
    case FlagStart:
        // Once reached, the start time stays reached until midnight, so only the fired mark keeps
        // the task from running at every later evaluation.
        return StartTimeReached(record, now) && !fired ? ScheduleAction::RunNow : ScheduleAction::None;
    case FlagInterval | FlagStart:
        return StartTimeReached(record, now) && !timerEnabled ? ScheduleAction::EnableTimer : ScheduleAction::None;
    case FlagInterval | FlagStart | FlagStop: {
        const auto window = Window(record, now);
        if (window.open && !timerEnabled) return ScheduleAction::EnableTimer;
        // Returned whether or not the timer is on, so a closed window gives DisableTimer at each
        // evaluation.
        if (window.closed) return ScheduleAction::DisableTimer;
        return ScheduleAction::None;
    }
    case FlagInterval | FlagDays:
        if (chosenDay && !timerEnabled) return ScheduleAction::EnableTimer;
        if (timerEnabled && !chosenDay) return ScheduleAction::DisableTimer;
        return ScheduleAction::None;
    case FlagStart | FlagDays:
        return StartTimeReached(record, now) && chosenDay && !fired ? ScheduleAction::RunNow
                                                                           : ScheduleAction::None;
    case FlagInterval | FlagStart | FlagDays:
        if (chosenDay && StartTimeReached(record, now) && !timerEnabled) return ScheduleAction::EnableTimer;
        if (timerEnabled && !chosenDay) return ScheduleAction::DisableTimer;
        return ScheduleAction::None;
    case FlagInterval | FlagStart | FlagStop | FlagDays: {
        const auto window = Window(record, now);
        // The weekday is that of now, not of the window's start: with only Monday chosen, 22:00 to
        // 06:00 is open on Monday until 06:00 and again from 22:00 to midnight.
        if (chosenDay && window.open && !timerEnabled) return ScheduleAction::EnableTimer;
        // After an enabling the timer is on and the window open: nothing to switch off.
        if ((timerEnabled && window.closed) || !chosenDay) return ScheduleAction::DisableTimer;
        return ScheduleAction::None;
    }
    default:
        return ScheduleAction::None;
    }
}

bool AlreadyDueBeforeStart(const ConfigTask& record, const LocalMoment& now) {
    if (record.flag != FlagStart && record.flag != (FlagStart | FlagDays)) return false;
    const auto start = StartOf(record);
    // Strictly earlier: a service started at exactly 08:00:00 still runs an 08:00:00 task, one
    // started a second later does not.
    return start && *start < now.secondOfDay;
}

TimerInterval TaskTimerInterval(const ConfigTask& record) {
    TimerInterval interval{record.interval.hour, record.interval.min, record.interval.sec};
    if (interval.hours < 0) interval.hours = 0;
    if (interval.minutes < 0) interval.minutes = 0;
    if (interval.seconds < 0) interval.seconds = 0;
    // Tested after the negative parts became 0, so that they cannot cancel out positive ones: -1,
    // 10, -1 gives 10 minutes, and -1, -1, -1 gives 5 seconds.
    if (interval.hours + interval.minutes + interval.seconds == 0) interval.seconds = 5;
    return interval;
}

}  // namespace plandrel
