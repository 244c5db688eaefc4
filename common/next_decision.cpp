/*
 * Tells how many seconds may pass before the schedule needs another evaluation: 0 when one would
 * act now, otherwise the time to the next cut or to midnight. The check asks DecideScheduleAction
 * about each task and changes nothing itself.
 */
#include "common/next_decision.h"

#include <string_view>
#include <unordered_map>

#include "common/schedule.h"

namespace plandrel {

namespace {

constexpr int kDaySeconds = 86400;

// Switching is by name: what matters is whether some timer of the name is still on (a
// disabling would act) or still off (an enabling would).
struct NameTimers {
    bool anyOn = false;
    bool anyOff = false;
};

}  // namespace

bool EvaluationWouldAct(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                        const LocalMoment& now) {
    std::unordered_map<std::string_view, NameTimers> byName;
    byName.reserve(timerEnabled.size());
    // Tasks beyond the end of timerEnabled have no timer and count neither as on nor as off.
    for (std::size_t i = 0; i < timerEnabled.size() && i < table.size(); ++i) {
        auto& timers = byName[table[i].name];
        (timerEnabled[i] ? timers.anyOn : timers.anyOff) = true;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool enabled = i < timerEnabled.size() && timerEnabled[i];
        const auto found = byName.find(table[i].name);
        // A name without timers gets false twice, so switching it never counts as acting.
        const NameTimers timers = found == byName.end() ? NameTimers{} : found->second;
        const bool firedToday = i < fired.size() && fired[i];
        switch (DecideScheduleAction(table[i], now, enabled, firedToday)) {
        case ScheduleAction::RunNow: return true;
        case ScheduleAction::EnableTimer:
            // If tasks 0 and 1 share a name and only task 1 is off, enabling still acts; with both
            // on it would change nothing, and the search goes on.
            if (timers.anyOff) return true;
            break;
        case ScheduleAction::DisableTimer:
            if (timers.anyOn) return true;
            break;
        case ScheduleAction::None: break;
        }
    }
    return false;
}

int SecondsToNextDecision(const TaskTable& table, const std::vector<bool>& timerEnabled, const std::vector<bool>& fired,
                          const ScheduleStretches& stretches, const LocalMoment& now) {
    if (EvaluationWouldAct(table, timerEnabled, fired, now)) return 0;
    // At second 82800 midnight is 3600 away; a cut at 84600 shortens that to 1800.
    const int midnight = kDaySeconds - now.secondOfDay;
    const auto cut = stretches.NextCutAfter(now.secondOfDay);
    return cut ? std::min(*cut - now.secondOfDay, midnight) : midnight;
}

}  // namespace plandrel
