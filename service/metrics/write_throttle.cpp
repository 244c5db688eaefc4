#include "service/metrics/write_throttle.h"

#include <algorithm>

namespace plandrel {

std::chrono::milliseconds NextWriteDelay(std::optional<SteadyTime> lastWrite, SteadyTime now,
                                         std::chrono::milliseconds gap) {
    using std::chrono::milliseconds;
    if (!lastWrite) return milliseconds(0);
    const auto since = std::chrono::duration_cast<milliseconds>(now - *lastWrite);
    // A clock that went back (it should not) counts as a write just now.
    return std::clamp(gap - since, milliseconds(0), gap);
}

WriteThrottle::WriteThrottle(std::function<SteadyTime()> now, std::function<void()> write,
                             std::chrono::milliseconds gap)
    : now_(std::move(now)), write_(std::move(write)), gap_(gap) {
    timer_.setSingleShot(true);
    // A second's wait need not be exact; a coarse timer lets the kernel fold the wake-up
    // into others.
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { WriteNow(); });
}

void WriteThrottle::WriteNow() {
    lastWrite_ = now_();
    write_();
}

void WriteThrottle::Flush() {
    if (!timer_.isActive()) return;
    timer_.stop();
    WriteNow();
}

void WriteThrottle::Changed() {
    if (timer_.isActive()) return;
    timer_.start(NextWriteDelay(lastWrite_, now_(), gap_));
}

}  // namespace plandrel
