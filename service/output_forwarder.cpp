/*
 * Limits how much task output reaches the sink with a token bucket: forward() spends one token per
 * line through take(), and counts lines that find none. The next line that gets through is
 * preceded by a report of that count.
 */
#include "service/output_forwarder.h"

#include <algorithm>

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

OutputForwarder::OutputForwarder(OutputLineSink sink, double perSecond, double burst)
    : sink_(std::move(sink)), perSecond_(perSecond), burst_(burst), tokens_(burst) {}

bool OutputForwarder::take(Clock::time_point now) {
    // No refill on the first call, as the bucket starts full. With perSecond_ 10, half a second
    // adds 5 tokens, capped at burst_.
    if (refilled_ != Clock::time_point{}) {
        const double seconds = std::chrono::duration<double>(now - refilled_).count();
        tokens_ = std::min(burst_, tokens_ + std::max(0.0, seconds) * perSecond_);
    }
    refilled_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

void OutputForwarder::forward(std::string_view task, std::string_view line, Clock::time_point now) {
    if (!sink_) return;
    if (!take(now)) {
        ++droppedSinceReport_;
        ++droppedTotal_;
        return;
    }
    if (droppedSinceReport_ > 0) {
        sink_(task, FillPlaceholders(ServiceStrings().text(ServiceText::OutputLinesDropped), {std::to_string(droppedSinceReport_)}));
        droppedSinceReport_ = 0;
    }
    sink_(task, line);
}

}  // namespace plandrel
