/*
 * Caps the rate with a token bucket: a forwarded line costs one token, and passing time gives
 * tokens back up to the burst size. The tasks served by one forwarder share its bucket. Without a
 * sink nothing is limited or counted.
 */
#include "service/results/output_forwarder.h"

#include <algorithm>

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

OutputForwarder::OutputForwarder(OutputLineSink sink, double perSecond, double burst)
    : sink_(std::move(sink)), perSecond_(perSecond), burst_(burst), tokens_(burst) {}

void OutputForwarder::refill(Clock::time_point now) {
    // The default time point means not used yet: the bucket starts full, so the first call only
    // sets the clock.
    if (refilled_ != Clock::time_point{}) {
        const double seconds = std::chrono::duration<double>(now - refilled_).count();
        // At 200 a second, 50 ms give back 10 tokens; a `now` before the last one gives none.
        tokens_ = std::min(burst_, tokens_ + std::max(0.0, seconds) * perSecond_);
    }
    refilled_ = now;
}

bool OutputForwarder::take(Clock::time_point now) {
    refill(now);
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

bool OutputForwarder::hasRoom(Clock::time_point now) {
    if (!sink_) return false;
    refill(now);
    // Spends no token; only take() does.
    return tokens_ >= 1;
}

void OutputForwarder::drop(std::uint64_t lines) {
    if (!sink_) return;
    droppedTotal_ += lines;
}

bool OutputForwarder::forward(std::string_view task, std::string_view line, Clock::time_point now) {
    if (!sink_) return true;  // nowhere to go: nothing is held back
    if (!take(now)) {
        drop(1);
        return false;
    }
    sink_(task, line);
    return true;
}

void OutputForwarder::reportDropped(std::string_view task, std::uint64_t lines) {
    if (!sink_ || lines == 0) return;
    sink_(task, FillPlaceholders(ServiceStrings().text(ServiceText::OutputLinesDropped), {std::to_string(lines)}));
}

}  // namespace plandrel
