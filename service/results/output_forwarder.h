#pragma once
// Forwards task output lines at a capped rate, so that a chatty program can neither
// flood the journal nor make the service wait for it. Lines over the cap are counted by
// whoever offered them; reportDropped() tells their number in one line
// (OutputLinesDropped), under the task that wrote them, when its output has ended.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plandrel {

using OutputLineSink = std::function<void(std::string_view task, std::string_view line)>;

class OutputForwarder {
public:
    using Clock = std::chrono::steady_clock;

    // `perSecond` lines a second on average, `burst` at once.
    OutputForwarder(OutputLineSink sink, double perSecond = 200, double burst = 1000);

    // False when the line was dropped (over the cap).
    bool forward(std::string_view task, std::string_view line, Clock::time_point now = Clock::now());
    // Whether forward() would pass a line on at `now`. While it would not, a caller may count
    // lines with drop() instead of offering each: a chatty program's output then costs no
    // work per line.
    bool hasRoom(Clock::time_point now);
    void drop(std::uint64_t lines);
    std::uint64_t dropped() const { return droppedTotal_; }
    // The one line that says `lines` of `task`'s output were dropped; past the cap, as it
    // is the last word of that output. Nothing for none.
    void reportDropped(std::string_view task, std::uint64_t lines);

private:
    void refill(Clock::time_point now);
    bool take(Clock::time_point now);

    OutputLineSink sink_;
    double perSecond_;
    double burst_;
    double tokens_;
    Clock::time_point refilled_{};
    std::uint64_t droppedTotal_ = 0;
};

}  // namespace plandrel
