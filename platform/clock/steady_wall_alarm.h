#pragma once
// WallAlarm that waits on the monotonic clock for the distance a given wall clock shows
// to the instant. It hears nothing of a clock being set: for a wall clock of a test, and
// for a kernel without timerfd.

#include <QTimer>

#include <functional>

#include "platform/clock/wall_alarm.h"

namespace plandrel {

class SteadyWallAlarm final : public WallAlarm {
public:
    explicit SteadyWallAlarm(std::function<TimePoint()> wallClock);

    void ArmAt(TimePoint at) override;
    void Disarm() override { timer_.stop(); }

private:
    std::function<TimePoint()> wallClock_;
    QTimer timer_;
};

}  // namespace plandrel
