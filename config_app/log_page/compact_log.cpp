/*
 * Keeps all texts in one buffer with their start offsets, and cuts a field out again between two
 * neighbouring offsets.
 */
#include "config_app/log_page/compact_log.h"

namespace plandrel {

CompactLog::CompactLog(const std::vector<EventLogEntry>& entries) {
    for (const EventLogEntry& entry : entries) push_back(entry);
}

void CompactLog::append(std::string_view time, std::string_view source, std::string_view msg) {
    for (const std::string_view text : {time, source, msg}) {
        // The start is noted before the text goes in: "10:00", "svc" and "ok" in an empty log give
        // the starts 0, 5 and 8.
        starts_.push_back(text_.size());
        text_.append(text);
    }
}

void CompactLog::append(const CompactLog& other) {
    // Taken before the text grows, since the other log's offsets count from here.
    const std::uint64_t shift = text_.size();
    text_.append(other.text_);
    starts_.reserve(starts_.size() + other.starts_.size());
    for (const std::uint64_t start : other.starts_) starts_.push_back(start + shift);
}

void CompactLog::clear() {
    text_ = {};
    starts_ = {};
}

void CompactLog::reserve(std::size_t entries, std::size_t textBytes) {
    starts_.reserve(entries * kFields);
    text_.reserve(textBytes);
}

std::string_view CompactLog::field(std::size_t index) const {
    const std::uint64_t begin = starts_[index];
    // The last text has no successor and ends with the buffer.
    const std::uint64_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

EventLogEntry CompactLog::entry(std::size_t index) const {
    return {std::string(time(index)), std::string(source(index)), std::string(msg(index))};
}

}  // namespace plandrel
