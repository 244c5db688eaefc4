/*
 * Translates log entry texts into short result codes and those codes into display words. The codes
 * link the two halves: the prefixes that the first method writes are the ones the second looks
 * for.
 */
#include "common/task_health.h"

#include "common/string_table.h"

namespace plandrel {

namespace {

// The %1 of `text` when its first line has the shape of `pattern` (one %1).
std::optional<std::string> Placeholder(std::string_view text, std::string_view pattern) {
    const auto at = pattern.find("%1");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view before = pattern.substr(0, at);
    const std::string_view after = pattern.substr(at + 2);
    const std::string_view line = text.substr(0, text.find('\n'));
    // The length test keeps the two fixed parts from overlapping: for the pattern "a%1a" the line
    // "a" both starts and ends correctly, yet the length computed below would wrap around.
    if (line.size() < before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after))
        return std::nullopt;
    return std::string(line.substr(before.size(), line.size() - before.size() - after.size()));
}

}  // namespace

std::optional<std::string> EntryResults::of(std::string_view message) const {
    if (message == texts_.executed) return std::string(kStartedResult);
    if (message == texts_.stillRunning || message == texts_.caughtUp) return std::nullopt;
    // Tried after the fixed texts and before the fallback, which accepts any message and would
    // return the whole first line instead of a code.
    if (auto status = Placeholder(message, texts_.exitStatus)) return "status " + *status;
    if (auto signal = Placeholder(message, texts_.signal)) return "signal " + *signal;
    return std::string(message.substr(0, message.find('\n')));
}

std::string EntryResults::words(const std::optional<std::string>& result) const {
    if (!result) return "-";
    if (*result == kStartedResult) return texts_.startedWords;
    // Seven characters are the prefix with its blank, so "status 3" passes on "3".
    if (result->starts_with("status ")) return FillPlaceholders(texts_.statusWords, {result->substr(7)});
    if (result->starts_with("signal ")) return FillPlaceholders(texts_.signalWords, {result->substr(7)});
    return *result;
}

}  // namespace plandrel
