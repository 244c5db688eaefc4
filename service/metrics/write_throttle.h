#pragma once
// Writes at most once a `gap` (a second) and only after a change: a change arms one
// single-shot timer, due at once when the last write is a gap ago, else when the gap is
// over; further changes until then ride along. With nothing changing no timer is armed, so
// the idle service is never woken for its metrics.

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace plandrel {

using SteadyTime = std::chrono::steady_clock::time_point;

// How long after `now` the next write may be, the last one having been at `lastWrite`.
std::chrono::milliseconds NextWriteDelay(std::optional<SteadyTime> lastWrite, SteadyTime now,
                                         std::chrono::milliseconds gap);

class WriteThrottle {
public:
    WriteThrottle(std::function<SteadyTime()> now, std::function<void()> write,
                  std::chrono::milliseconds gap = std::chrono::seconds(1));

    void Changed();
    // A write waiting for its timer happens now (the service stops); none is made otherwise.
    void Flush();
    // A write is waiting for its timer.
    bool Armed() const { return timer_.isActive(); }
    std::chrono::milliseconds ArmedFor() const { return timer_.intervalAsDuration(); }

private:
    void WriteNow();

    std::function<SteadyTime()> now_;
    std::function<void()> write_;
    std::chrono::milliseconds gap_;
    std::optional<SteadyTime> lastWrite_;
    QTimer timer_;
};

}  // namespace plandrel
