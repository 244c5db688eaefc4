#include "common/task_health.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

// The %1 of `text` when its first line has the shape of `pattern` (one %1).
std::optional<std::string> Placeholder(std::string_view text, std::string_view pattern) {
    const auto at = pattern.find("%1");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view before = pattern.substr(0, at);
    const std::string_view after = pattern.substr(at + 2);
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.size() < before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after))
        return std::nullopt;
    return std::string(line.substr(before.size(), line.size() - before.size() - after.size()));
}

// Looked up once: a log of many thousand entries is read through here.
struct EntryTexts {
    std::string executed;
    std::string stillRunning;
    std::string caughtUp;
    std::string exitStatus;
    std::string signal;
};

const EntryTexts& Texts() {
    static const EntryTexts texts = [] {
        const auto& strings = ServiceStrings();
        return EntryTexts{strings.text(ServiceText::Executed), strings.text(ServiceText::TaskStillRunning),
                          strings.text(ServiceText::MissedStartCaughtUp), strings.text(ServiceText::TaskExitedWithStatus),
                          strings.text(ServiceText::TaskKilledBySignal)};
    }();
    return texts;
}

}  // namespace

std::optional<std::string> ResultOfEntry(std::string_view message) {
    const EntryTexts& texts = Texts();
    if (message == texts.executed) return std::string(kStartedResult);
    if (message == texts.stillRunning || message == texts.caughtUp) return std::nullopt;
    if (auto status = Placeholder(message, texts.exitStatus)) return "status " + *status;
    if (auto signal = Placeholder(message, texts.signal)) return "signal " + *signal;
    return std::string(message.substr(0, message.find('\n')));
}

std::string ResultWords(const std::optional<std::string>& result) {
    if (!result) return "-";
    const auto& strings = ServiceStrings();
    if (*result == kStartedResult) return strings.text(ServiceText::ResultStarted);
    if (result->starts_with("status ")) return FillPlaceholders(strings.text(ServiceText::ResultStatus), {result->substr(7)});
    if (result->starts_with("signal ")) return FillPlaceholders(strings.text(ServiceText::ResultSignal), {result->substr(7)});
    return *result;
}

}  // namespace plandrel
