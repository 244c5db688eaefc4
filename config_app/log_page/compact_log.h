#pragma once
// The log page's entries, held compactly: the texts of all entries one after another in
// one buffer, and where each text starts. A million entries cost their text and three
// offsets each, instead of three strings and a node tree; a row's texts become QStrings
// only when the view paints it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_log.h"

namespace plandrel {

class CompactLog {
public:
    CompactLog() = default;
    // From entries read the ordinary way (the tail of a log, a test's rows).
    CompactLog(const std::vector<EventLogEntry>& entries);  // NOLINT: converting on purpose

    void append(std::string_view time, std::string_view source, std::string_view msg);
    void push_back(const EventLogEntry& entry) { append(entry.time, entry.source, entry.msg); }
    void append(const CompactLog& other);
    void clear();
    void reserve(std::size_t entries, std::size_t textBytes);

    std::size_t size() const { return starts_.size() / kFields; }
    bool empty() const { return starts_.empty(); }
    std::string_view time(std::size_t entry) const { return field(entry * kFields); }
    std::string_view source(std::size_t entry) const { return field(entry * kFields + 1); }
    std::string_view msg(std::size_t entry) const { return field(entry * kFields + 2); }
    EventLogEntry entry(std::size_t index) const;
    EventLogEntry back() const { return entry(size() - 1); }

private:
    static constexpr std::size_t kFields = 3;
    std::string_view field(std::size_t index) const;

    std::string text_;
    std::vector<std::uint64_t> starts_;  // three per entry: time, source, msg
};

}  // namespace plandrel
