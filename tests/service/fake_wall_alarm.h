#pragma once
// A wall alarm the test fires.
#include <chrono>
#include <optional>

#include "tests/service/fake_clock.h"
#include "platform/clock/wall_alarm.h"

namespace plandrel::testing {

class FakeWallAlarm final : public WallAlarm {
public:
    void ArmAt(TimePoint at) override { armedAt = at; }
    void Disarm() override { armedAt.reset(); }
    // Fires when the armed instant has come by `now`.
    bool FireIfDue(TimePoint now) {
        if (!armedAt || *armedAt > now) return false;
        armedAt.reset();
        fired();
        return true;
    }
    std::optional<TimePoint> armedAt;
};

}  // namespace plandrel::testing
