#pragma once
// A wake-up at an instant of the wall clock, and word whenever the wall clock is set.
// The service sleeps on one of these between evaluations; tests bring one they fire
// themselves.

#include <chrono>
#include <functional>

namespace plandrel {

class WallAlarm {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~WallAlarm() = default;

    // Replaces any earlier arming. `fired` comes once the wall clock reads `at` or later.
    virtual void ArmAt(TimePoint at) = 0;
    virtual void Disarm() = 0;

    // Set before arming; both are called from the event loop.
    std::function<void()> fired;
    std::function<void()> clockSet;
};

}  // namespace plandrel
