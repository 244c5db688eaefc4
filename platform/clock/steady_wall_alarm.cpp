#include "platform/clock/steady_wall_alarm.h"

#include <algorithm>
#include <chrono>

namespace plandrel {

SteadyWallAlarm::SteadyWallAlarm(std::function<TimePoint()> wallClock) : wallClock_(std::move(wallClock)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (fired) fired();
    });
}

void SteadyWallAlarm::ArmAt(TimePoint at) {
    using namespace std::chrono;
    const auto wait = std::max(ceil<milliseconds>(at - wallClock_()), milliseconds(0));
    // A QTimer takes an int of milliseconds; a longer wait wakes early and is armed again.
    timer_.start(std::min(wait, milliseconds(hours(24 * 20))));
}

}  // namespace plandrel
