#pragma once
// A wall alarm the test fires, and the wall-clock instant of a local moment (the test's
// local time runs at offset 0).
#include <chrono>
#include <optional>

#include "common/clock.h"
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

inline std::chrono::system_clock::time_point WallTimeOf(const LocalMoment& moment,
                                                        std::chrono::milliseconds into = std::chrono::milliseconds(2)) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(moment.day * 86400 + moment.secondOfDay)) + into;
}

}  // namespace plandrel::testing
