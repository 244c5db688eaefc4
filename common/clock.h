#pragma once
// The local time the schedule is evaluated against. The service reads the system clock
// once per evaluation; tests hand in the moment they want.

#include <cstdint>

namespace plandrel {

struct LocalMoment {
    int secondOfDay = 0;    // 0 .. 86399, local time
    int weekday = 0;        // Monday = 0 ... Sunday = 6
    std::int64_t day = 0;   // days since 1970-01-01 in local time; tells a new day from the last
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalMoment Now() const = 0;
};

class SystemClock final : public Clock {
public:
    LocalMoment Now() const override;
};

// A moment from its parts (for tests and the system clock alike).
LocalMoment MakeMoment(std::int64_t day, int hour, int minute, int second);

}  // namespace plandrel
