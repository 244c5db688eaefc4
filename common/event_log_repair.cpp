/*
 * Keeps the text through the last complete entry and closes it again, provided that what follows
 * could be the start of an interrupted write.
 */
#include "common/event_log_repair.h"

#include "common/event_log_markup.h"

namespace plandrel {

std::optional<std::string> CutOffAppendRepair(std::string_view bytes) {
    constexpr std::string_view kEntryStart = "<entry>";
    const std::size_t lastEntryEnd = bytes.rfind(kEntryEnd);
    if (lastEntryEnd == std::string_view::npos) return std::nullopt;
    const std::size_t keep = lastEntryEnd + kEntryEnd.size();
    std::string_view tail = bytes.substr(keep);
    while (!tail.empty() && tail.back() == '\0') tail.remove_suffix(1);
    // An empty tail passes too, because kEntryStart starts with it: a log that only lost its
    // closing tag is repaired.
    const bool cutOff = tail.starts_with(kEntryStart) || kEntryStart.starts_with(tail) ||
                        kLogEnd.starts_with(tail);
    if (!cutOff) return std::nullopt;
    std::string repaired(bytes.substr(0, keep));
    repaired += kLogEnd;
    return repaired;
}

}  // namespace plandrel
