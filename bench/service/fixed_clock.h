#pragma once
// A clock standing still at a set moment (a Monday noon unless set), for benchmarks that
// evaluate the schedule without waiting for the time.

#include <chrono>

#include "common/clock.h"

namespace plandrel::bench {

class FixedClock final : public plandrel::Clock {
public:
    LocalMoment Now() const override { return now; }
    std::chrono::system_clock::time_point WallNow() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(now.day * 86400 + now.secondOfDay));
    }
    LocalMoment now = MakeMoment(20801, 12, 0, 0);
};

}  // namespace plandrel::bench
