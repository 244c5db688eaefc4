#pragma once
// A clock the test sets. Its local time runs at offset 0 from the wall clock, at the moment
// past the turn of the second at which the evaluation on the second runs.
#include <chrono>

#include "common/clock.h"
#include "service/schedule/second_timer.h"

namespace plandrel::testing {

inline std::chrono::system_clock::time_point WallTimeOf(const LocalMoment& moment,
                                                        std::chrono::microseconds into = SecondTimer::kPastTheSecond) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(moment.day * 86400 + moment.secondOfDay)) + into;
}

class FakeClock final : public Clock {
public:
    LocalMoment Now() const override { return now; }
    std::chrono::system_clock::time_point WallNow() const override { return WallTimeOf(now); }
    LocalMoment now{};
};

}  // namespace plandrel::testing
