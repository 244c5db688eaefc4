#include "service/schedule/start_state.h"

#include <set>
#include <sstream>

#include "common/file_write.h"
#include "common/own_file.h"
#include "common/schedule.h"

namespace plandrel {

StartState LoadStartState(const std::filesystem::path& file) {
    StartState state;
    // A link in its place is not followed: the file holds task names and start times.
    std::string text;
    if (ReadOwnFile(file, text) != 0) return state;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size()) continue;
        try {
            std::size_t used = 0;
            const long long when = std::stoll(line.substr(0, blank), &used);
            if (used != blank) continue;
            state[line.substr(blank + 1)] = static_cast<std::time_t>(when);
        } catch (const std::exception&) {
            continue;
        }
    }
    return state;
}

bool SaveStartState(const std::filesystem::path& file, const StartState& state) {
    // A link in its place is left as it is (the service says so at its start).
    if (SymbolicLinkRefusal(file)) return false;
    std::string text;
    for (const auto& [name, when] : state) {
        // A name with a line break would break the format; such a task is not kept.
        if (name.find('\n') != std::string::npos) continue;
        text += std::to_string(static_cast<long long>(when)) + " " + name + "\n";
    }
    // Only the service reads it back: task names and start times are nobody else's business.
    constexpr unsigned kNewStateMode = 0600;
    return static_cast<bool>(WriteFileAtomically(file, text, kNewStateMode));
}

std::int64_t LocalDayOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    local.tm_isdst = 0;
    // The same calendar date read as UTC gives the local day count.
    return static_cast<std::int64_t>(timegm(&local)) / 86400;
}

bool MakesUpMissedStarts(const ConfigTask& task) {
    return task.catchUp && (task.flag == FlagStart || task.flag == (FlagStart | FlagDays));
}

std::vector<int> TasksToCatchUp(const TaskTable& tasks, const LocalMoment& now, const StartState& state) {
    std::vector<int> due;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const ConfigTask& record = tasks[i];
        if (!MakesUpMissedStarts(record) || !AlreadyDueBeforeStart(record, now)) continue;
        if (record.hasDays() && !record.days[static_cast<std::size_t>(now.weekday)]) continue;
        const auto last = state.find(record.name);
        if (last != state.end() && LocalDayOf(last->second) >= now.day) continue;
        if (!taken.insert(record.name).second) continue;
        due.push_back(static_cast<int>(i));
    }
    return due;
}

}  // namespace plandrel
