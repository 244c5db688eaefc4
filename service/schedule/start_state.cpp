#include "service/schedule/start_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "common/control_protocol.h"
#include "common/file_write.h"
#include "common/own_file.h"
#include "common/schedule.h"
#include "platform/process/child_exit.h"

namespace plandrel {

namespace {

// Only the service reads it back: task names and results are nobody else's business.
constexpr unsigned kNewStateMode = 0600;
constexpr unsigned kWidestStateMode = 0640;

std::optional<long long> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Encoded(std::string_view text) {
    if (text.empty()) return "-";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '%' || (c == '-' && text.size() == 1)) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Decoded(std::string_view text) {
    if (text == "-") return std::string();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// The older form: "<seconds> <name>".
void ReadStartLine(const std::string& line, RememberedRuns& runs) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 >= line.size()) return;
    const auto when = Number(std::string_view(line).substr(0, blank));
    if (!when) return;
    runs[line.substr(blank + 1)].lastStart = static_cast<std::time_t>(*when);
}

// "<start> <word> <exit> <duration> [<success> <failure>] <detail> <name>", each field but
// the name "-" for none; the two in brackets only `withSuccess`.
void ReadRunLine(const std::string& line, bool withSuccess, RememberedRuns& runs) {
    std::string_view rest(line);
    std::string_view fields[7];
    const std::size_t count = withSuccess ? 7 : 5;
    for (std::size_t i = 0; i < count; ++i) {
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos) return;
        fields[i] = rest.substr(0, blank);
        rest.remove_prefix(blank + 1);
    }
    if (rest.empty()) return;
    RememberedRun run;
    const auto optionalNumber = [](std::string_view text, auto& into) {
        if (text == "-") return true;
        const auto number = Number(text);
        if (!number) return false;
        into = static_cast<std::remove_reference_t<decltype(*into)>>(*number);
        return true;
    };
    if (!optionalNumber(fields[0], run.lastStart) || !optionalNumber(fields[2], run.exitStatus) ||
        !optionalNumber(fields[3], run.lastDuration))
        return;
    if (withSuccess && (!optionalNumber(fields[4], run.lastSuccess) || !optionalNumber(fields[5], run.lastFailure))) return;
    if (fields[1] != "-") {
        run.lastOutcome = OutcomeFromWord(fields[1]);
        if (!run.lastOutcome) return;
    }
    const auto detail = Decoded(fields[count - 1]);
    if (!detail) return;
    run.detail = *detail;
    runs[std::string(rest)] = std::move(run);
}

template <class T>
std::string NumberOrNone(const std::optional<T>& value) {
    return value ? std::to_string(static_cast<long long>(*value)) : "-";
}

}  // namespace

void RememberedRun::Take(const TaskOutcome& outcome) {
    if (outcome.kind == OutcomeKind::Skipped || outcome.kind == OutcomeKind::CaughtUp) return;  // notes
    if (outcome.kind == OutcomeKind::Success) lastSuccess = outcome.at;
    if (IsFailure(outcome.kind)) lastFailure = outcome.at;
    // A failure that has no words of its own leaves no result, as it leaves no entry.
    if (IsFailure(outcome.kind) && outcome.text.empty() && !outcome.exitStatus && !outcome.signal) return;
    if (outcome.kind == OutcomeKind::Started || outcome.kind == OutcomeKind::Success) {
        const std::time_t started = outcome.startedAt.value_or(outcome.at);
        // An earlier run that ends after a later start does not move the last start back.
        if (!lastStart || *lastStart < started) lastStart = started;
    }
    lastOutcome = outcome.kind;
    exitStatus = outcome.exitStatus;
    detail.clear();
    if (outcome.kind == OutcomeKind::Signal && outcome.signal) detail = SignalName(*outcome.signal);
    else if (IsFailure(outcome.kind) && !outcome.exitStatus) detail = outcome.text.substr(0, outcome.text.find('\n'));
    if (EndsRun(outcome.kind) && outcome.startedAt) lastDuration = std::max<std::int64_t>(0, outcome.at - *outcome.startedAt);
}

std::optional<std::string> RememberedRun::LastResult() const {
    if (!lastOutcome) return std::nullopt;
    switch (*lastOutcome) {
    case OutcomeKind::Started:
    case OutcomeKind::Success: return std::string(kStartedResult);
    case OutcomeKind::Signal: return "signal " + detail;
    case OutcomeKind::Failed:
        if (exitStatus) return "status " + std::to_string(*exitStatus);
        return detail;
    default: return detail;
    }
}

RememberedRuns LoadRememberedRuns(const std::filesystem::path& file) {
    RememberedRuns runs;
    // A link in its place is not followed: the file holds task names and results.
    std::string text;
    if (ReadOwnFile(file, text) != 0) return runs;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const bool current = line == kStateFileHeader;
    const bool runLines = current || line == kStateFileHeaderWithoutSuccess;
    if (!runLines) ReadStartLine(line, runs);
    while (std::getline(in, line)) runLines ? ReadRunLine(line, current, runs) : ReadStartLine(line, runs);
    return runs;
}

bool SaveRememberedRuns(const std::filesystem::path& file, const RememberedRuns& runs) {
    // A link in its place is left as it is (the service says so at its start).
    if (SymbolicLinkRefusal(file)) return false;
    std::string text = std::string(kStateFileHeader) + "\n";
    for (const auto& [name, run] : runs) {
        // A name with a line break would break the format; such a task is not kept.
        if (name.empty() || name.find('\n') != std::string::npos) continue;
        text += NumberOrNone(run.lastStart) + " " + (run.lastOutcome ? std::string(OutcomeWord(*run.lastOutcome)) : "-") +
                " " + NumberOrNone(run.exitStatus) + " " + NumberOrNone(run.lastDuration) + " " + NumberOrNone(run.lastSuccess) +
                " " + NumberOrNone(run.lastFailure) + " " + Encoded(run.detail) +
                " " + name + "\n";
    }
    // Never wider than the log's own mode, whatever an administrator set before.
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0 && (existing.st_mode & 07777 & ~kWidestStateMode) != 0)
        ::chmod(file.c_str(), existing.st_mode & kWidestStateMode);
    return static_cast<bool>(WriteFileAtomically(file, text, kNewStateMode));
}

StartState StartsOf(const RememberedRuns& runs) {
    StartState starts;
    for (const auto& [name, run] : runs)
        if (run.lastStart) starts[name] = *run.lastStart;
    return starts;
}

StartState LoadStartState(const std::filesystem::path& file) { return StartsOf(LoadRememberedRuns(file)); }

bool SaveStartState(const std::filesystem::path& file, const StartState& state) {
    RememberedRuns runs;
    for (const auto& [name, when] : state) runs[name].lastStart = when;
    return SaveRememberedRuns(file, runs);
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
