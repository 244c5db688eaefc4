/*
 * Derives each task's last start and last result from log messages. Note classifies a message
 * through ResultOfEntry and updates the record kept under the entry's source, which Find later
 * looks up.
 */
#include "service/task_health.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

// The %1 of `text` when it has the shape of `pattern` (one %1, its first line).
std::optional<std::string> Placeholder(const std::string& text, const std::string& pattern) {
    const auto at = pattern.find("%1");
    if (at == std::string::npos) return std::nullopt;
    const std::string before = pattern.substr(0, at);
    const std::string after = pattern.substr(at + 2);
    const std::string line = text.substr(0, text.find('\n'));
    // The length test comes first so that the two fixed parts cannot overlap in a short line and
    // the subtraction below cannot wrap. With pattern "code %1!" and line "code 7!", 5 and 1
    // characters are fixed and "7" remains.
    if (line.size() < before.size() + after.size() || line.compare(0, before.size(), before) != 0 ||
        line.compare(line.size() - after.size(), after.size(), after) != 0)
        return std::nullopt;
    return line.substr(before.size(), line.size() - before.size() - after.size());
}

}  // namespace

std::optional<std::string> ResultOfEntry(const std::string& message) {
    const auto& strings = ServiceStrings();
    if (message == strings.text(ServiceText::Executed)) return "started";
    // Has to be tested before the last return, which would otherwise report these notes as failure
    // texts.
    if (message == strings.text(ServiceText::TaskStillRunning) || message == strings.text(ServiceText::MissedStartCaughtUp)) return std::nullopt;
    if (auto status = Placeholder(message, strings.text(ServiceText::TaskExitedWithStatus))) return "status " + *status;
    if (auto signal = Placeholder(message, strings.text(ServiceText::TaskKilledBySignal))) return "signal " + *signal;
    return message.substr(0, message.find('\n'));
}

void TaskHealth::Note(const std::string& source, const std::string& message, std::time_t when) {
    auto result = ResultOfEntry(message);
    // Leaving before the lookup keeps a note from creating an empty record.
    if (!result) return;
    TaskHealthRecord& record = records_[source];
    // Later results replace lastResult but leave this time standing.
    if (*result == "started") record.lastStart = when;
    record.lastResult = std::move(result);
}

const TaskHealthRecord* TaskHealth::Find(const std::string& task) const {
    const auto found = records_.find(task);
    return found == records_.end() ? nullptr : &found->second;
}

}  // namespace plandrel
