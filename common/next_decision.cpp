/*
 * Predicts when a task's evaluation will next do something, by asking DecideScheduleAction about a
 * few chosen seconds instead of every second. FirstCandidate walks those seconds in time order,
 * and the searches for a decision, a start or an enabling differ only in the test they hand it.
 * SecondsToNextDecision runs the decision search over a whole table and keeps the earliest result,
 * capped at midnight.
 */
#include "common/next_decision.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/schedule.h"

namespace plandrel {

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr int kHorizonDays = 8;  // a week and a day: every weekday once after today's rest

bool IsStartTimeKind(const ConfigTask& record) {
    return record.flag == FlagStart || record.flag == (FlagStart | FlagDays);
}

// Switching goes by name, so enabling counts only while some timer of the name is off, and
// disabling only while one is on. Otherwise a decision that changes nothing would be reported as
// the next one.
bool Acts(ScheduleAction action, NameTimers timers) {
    switch (action) {
    case ScheduleAction::RunNow: return true;
    case ScheduleAction::EnableTimer: return timers.anyOff;
    case ScheduleAction::DisableTimer: return timers.anyOn;
    case ScheduleAction::None: return false;
    }
    return false;
}

// The first of the seconds at which the evaluation of `record` may decide anew (`now`,
// then its start and stop times and each midnight) for which `test` holds.
template <typename Test>
std::optional<LocalMoment> FirstCandidate(const ConfigTask& record, const LocalMoment& now, Test test) {
    std::array<int, 2> turning{};
    std::size_t count = 0;
    for (const TimeGroup& time : {record.start, record.stop})
        if (const auto second = TimeOfDaySeconds(time.hour, time.min, time.sec)) turning[count++] = *second;
    // A window over midnight has its stop before its start: 22:00 to 06:00 is filled in as 79200,
    // 21600. The walk returns the first match, so the times must ascend; only the valid ones are
    // sorted.
    std::sort(turning.begin(), turning.begin() + static_cast<std::ptrdiff_t>(count));
    for (int ahead = 0; ahead <= kHorizonDays; ++ahead) {
        const std::int64_t day = now.day + ahead;
        const int from = ahead == 0 ? now.secondOfDay : 0;
        const LocalMoment first = MakeMoment(day, 0, 0, from);
        if (test(first)) return first;
        for (std::size_t i = 0; i < count; ++i) {
            // The second `from` was tested just above, and earlier ones of today are past. On
            // later days `from` is 0, so this drops only a time at midnight itself.
            if (turning[i] <= from) continue;
            const LocalMoment moment = MakeMoment(day, 0, 0, turning[i]);
            if (test(moment)) return moment;
        }
    }
    return std::nullopt;
}

// A mark holds for its own day only, so the search sees the task as not yet fired once it passes
// midnight.
bool FiredOn(FiredDay firedDay, const LocalMoment& moment) { return firedDay && *firedDay == moment.day; }

}  // namespace

std::int64_t LocalSecond(const LocalMoment& moment) { return moment.day * kDaySeconds + moment.secondOfDay; }

LocalMoment MomentAtLocalSecond(std::int64_t second) {
    // Rounds down for seconds before day 0 too: -1 gives day -1 and second 86399, where plain
    // division would give day 0 and a negative second.
    const std::int64_t day = second >= 0 ? second / kDaySeconds : (second - kDaySeconds + 1) / kDaySeconds;
    return MakeMoment(day, 0, 0, static_cast<int>(second - day * kDaySeconds));
}

std::optional<LocalMoment> NextDecision(const ConfigTask& record, const LocalMoment& now, bool timerEnabled,
                                        NameTimers timers, FiredDay firedDay) {
    return FirstCandidate(record, now, [&](const LocalMoment& moment) {
        return Acts(DecideScheduleAction(record, moment, timerEnabled, FiredOn(firedDay, moment)), timers);
    });
}

std::optional<LocalMoment> NextStartTime(const ConfigTask& record, const LocalMoment& now, FiredDay firedDay) {
    if (!IsStartTimeKind(record)) return std::nullopt;
    return FirstCandidate(record, now, [&](const LocalMoment& moment) {
        return DecideScheduleAction(record, moment, false, FiredOn(firedDay, moment)) == ScheduleAction::RunNow;
    });
}

std::optional<LocalMoment> NextEnabling(const ConfigTask& record, const LocalMoment& now) {
    return FirstCandidate(record, now, [&](const LocalMoment& moment) {
        return DecideScheduleAction(record, moment, false, false) == ScheduleAction::EnableTimer;
    });
}

int SecondsToNextDecision(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                          const LocalMoment& now) {
    std::unordered_map<std::string_view, NameTimers> byName;
    // A task without a timer adds nothing to its name. Tasks sharing a name share one entry, which
    // can have both anyOn and anyOff set.
    for (std::size_t i = 0; i < timerEnabled.size() && i < table.size(); ++i) {
        auto& timers = byName[table[i].name];
        (timerEnabled[i] ? timers.anyOn : timers.anyOff) = true;
    }
    const std::int64_t midnight = (now.day + 1) * kDaySeconds;
    std::int64_t earliest = midnight;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool enabled = i < timerEnabled.size() && timerEnabled[i];
        const auto found = byName.find(table[i].name);
        // The plan's flag only says "today", so it becomes a mark for the current day.
        const FiredDay firedDay = i < fired.size() && fired[i] ? FiredDay(now.day) : std::nullopt;
        if (const auto next = NextDecision(table[i], now, enabled, found == byName.end() ? NameTimers{} : found->second,
                                           firedDay))
            earliest = std::min(earliest, LocalSecond(*next));
    }
    // 0 when something acts right now; with nothing due at 23:59:50 it is 10, the wait until
    // midnight.
    return static_cast<int>(earliest - LocalSecond(now));
}

std::optional<LocalMoment> UnplannedNextRun(const ConfigTask& record, const LocalMoment& now) {
    // With a start at 08:00 and now 10:00, today counts as fired, so the search moves on to a
    // later day.
    const FiredDay fired = AlreadyDueBeforeStart(record, now) ? FiredDay(now.day) : std::nullopt;
    return NextStartTime(record, now, fired);
}

}  // namespace plandrel
