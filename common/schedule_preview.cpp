/*
 * Puts a task's schedule into words and works out its next run by simulation. ScheduleSummary
 * picks a sentence by the kind of schedule and fills it with times and day names from the text
 * table. NextRun steps through the seconds at which DecideScheduleAction may change its answer,
 * keeping the timer state and counted time in local variables, so no real timer is touched.
 */
#include "common/schedule_preview.h"

#include <algorithm>
#include <array>

#include "common/next_decision.h"
#include "common/padded_number.h"
#include "common/schedule.h"

namespace plandrel {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string TimeText(int hours, int minutes, int seconds) {
    // Values that do not fit two digits take the slower padding: an unset -1 comes out as "-1" and
    // 100 as "100". The digit arithmetic below would produce wrong characters for them.
    if (hours < 0 || hours > 99 || minutes < 0 || minutes > 99 || seconds < 0 || seconds > 99) {
        std::string text;
        text.reserve(8);
        AppendPaddedNumber(text, hours, 2);
        text += ':';
        AppendPaddedNumber(text, minutes, 2);
        text += ':';
        AppendPaddedNumber(text, seconds, 2);
        return text;
    }
    // Two digits each, straight into the text: --list and every metrics write summarise
    // every task's schedule.
    const char text[8] = {static_cast<char>('0' + hours / 10),   static_cast<char>('0' + hours % 10),   ':',
                          static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), ':',
                          static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10)};
    // The length is passed because the array has no terminating zero.
    return std::string(text, sizeof text);
}

std::string DaysText(const std::array<bool, 7>& days, const StringTable<SharedText>& texts) {
    const std::array<bool, 7> workDays{true, true, true, true, true, false, false};
    const std::array<bool, 7> weekend{false, false, false, false, false, true, true};
    // Groups with a phrase of their own are tried first; any other choice is listed from Monday
    // on, separated by commas.
    if (std::all_of(days.begin(), days.end(), [](bool on) { return on; })) return texts.text(SharedText::DailyLower);
    if (std::none_of(days.begin(), days.end(), [](bool on) { return on; })) return texts.text(SharedText::NoDay);
    if (days == workDays) return texts.text(SharedText::WorkDaysLower);
    if (days == weekend) return texts.text(SharedText::OnWeekend);
    std::string text;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (!days[i]) continue;
        if (!text.empty()) text += ", ";
        text += texts.text(WeekdayAbbreviation(i));
    }
    return text;
}

}  // namespace

SharedText WeekdayAbbreviation(std::size_t mondayFirst) {
    static constexpr std::array<SharedText, 7> kAbbreviations = {
        SharedText::MondayShort, SharedText::TuesdayShort,  SharedText::WednesdayShort, SharedText::ThursdayShort,
        SharedText::FridayShort, SharedText::SaturdayShort, SharedText::SundayShort};
    // An index above 6 throws std::out_of_range.
    return kAbbreviations.at(mondayFirst);
}

std::string ScheduleSummary(const ConfigTask& record, const StringTable<SharedText>& texts) {
    // Only the pieces the kind of schedule shows are made.
    const auto every = [&] {
        const TimerInterval interval = TaskTimerInterval(record);
        return FillPlaceholders(texts.text(SharedText::EveryInterval),
                                {TimeText(interval.hours, interval.minutes, interval.seconds)});
    };
    const auto start = [&] { return TimeText(record.start.hour, record.start.min, record.start.sec); };
    const auto stop = [&] { return TimeText(record.stop.hour, record.stop.min, record.stop.sec); };
    std::string text;
    // The weekday bit is masked out so that a schedule with and without chosen days shares one
    // case; the days are appended at the end.
    switch (record.flag & ~FlagDays) {
    case FlagInterval: text = every(); break;
    case FlagStart: text = FillPlaceholders(texts.text(SharedText::AtTime), {start()}); break;
    case FlagInterval | FlagStart: text = FillPlaceholders(texts.text(SharedText::FromTime), {every(), start()}); break;
    case FlagInterval | FlagStart | FlagStop:
        text = FillPlaceholders(texts.text(SharedText::FromUntil), {every(), start(), stop()});
        break;
    // Returns at once, so a task that never runs gets no list of days even when its weekday bit is
    // set.
    default: return texts.text(SharedText::NeverRuns);
    }
    if (record.flag & FlagDays) text += ", " + DaysText(record.days, texts);
    return text;
}

std::optional<LocalMoment> NextRun(const ConfigTask& record, const LocalMoment& now, int horizonDays) {
    // Replays one service run from its start at `now`: the timer state the evaluation sees,
    // and the seconds it has counted (it resumes where it stopped when enabled again).
    const ConfigTask& task = record;
    // A start time already past today must not be reported as the next run, so the replay begins
    // with today marked as fired.
    bool fired = AlreadyDueBeforeStart(task, now);
    const TimerInterval interval = TaskTimerInterval(task);
    const std::int64_t total = interval.hours * 3600LL + interval.minutes * 60LL + interval.seconds;
    // Midnight and the task's own turning seconds: between two of them every evaluation
    // decides alike.
    std::vector<int> turning = TurningSeconds(task);
    turning.insert(turning.begin(), 0);

    bool enabled = false;
    std::int64_t counted = 0;      // ticks counted before the timer was last enabled
    std::int64_t enabledSince = 0;
    std::int64_t lastDay = now.day;
    const std::int64_t end = LocalSecond(now) + horizonDays * kSecondsPerDay;

    std::int64_t t = LocalSecond(now);
    while (t <= end) {
        const LocalMoment moment = MomentAtLocalSecond(t);
        // Each midnight is one of the steps, so no change of day is missed and a start-time task
        // may run again.
        if (moment.day != lastDay) {
            fired = false;
            lastDay = moment.day;
        }
        switch (DecideScheduleAction(task, moment, enabled, fired)) {
        case ScheduleAction::RunNow: return moment;
        case ScheduleAction::EnableTimer:
            enabled = true;
            enabledSince = t;
            break;
        case ScheduleAction::DisableTimer:
            // Only time spent enabled counts. Without the check, disabling a timer that is already
            // off would add the span since its last enabling a second time.
            if (enabled) counted += t - enabledSince;
            enabled = false;
            break;
        case ScheduleAction::None: break;
        }

        // The next second at which the evaluation may decide differently.
        std::int64_t next = (moment.day + 1) * kSecondsPerDay;
        for (int second : turning) {
            const std::int64_t candidate = moment.day * kSecondsPerDay + second;
            if (candidate > t) {
                next = candidate;
                break;
            }
        }
        if (enabled && total > 0) {
            // Time counted in earlier windows shortens the wait. With an interval of one hour and
            // a daily window from 08:00 to 08:40, the first day counts 2400 seconds; the next day
            // the timer resumes at 08:00 and fires after the remaining 1200, at 08:20.
            const std::int64_t fires = enabledSince + (total - counted);
            // A tick that falls exactly on the next turning second still counts as a run, ahead of
            // a stop at that second. One beyond the next step is dropped and worked out again
            // after that step's decision.
            if (fires <= next && fires <= end) return MomentAtLocalSecond(fires);
        }
        t = next;
    }
    // Nothing ran up to and including the last second of the horizon; a longer horizon might still
    // find a run.
    return std::nullopt;
}

}  // namespace plandrel
