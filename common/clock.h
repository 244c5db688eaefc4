#pragma once
// The local time the schedule is evaluated against. The service reads the system clock
// once per evaluation; tests hand in the moment they want, and tell of a clock that was
// set the way the system does.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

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
    // The wall clock, for everything that is not the schedule: when an entry was written,
    // when a task last started, the instant the next evaluation is due.
    virtual std::chrono::system_clock::time_point WallNow() const = 0;
    std::time_t WallTime() const { return std::chrono::system_clock::to_time_t(WallNow()); }

    // Whole seconds of the wall clock from the start of the current second until
    // `localSeconds` seconds of local time have gone by, or until the offset of local time
    // changes on the way (daylight saving time), whichever comes first.
    virtual int WallSecondsFor(int localSeconds) const { return localSeconds; }

    // The one listener of "the clock was set" (an administrator, a time daemon stepping it):
    // whatever was planned from the old time must be planned again.
    void OnClockSet(std::function<void()> listener) const { clockSet_ = std::move(listener); }
    void ClockWasSet() const {
        if (clockSet_) clockSet_();
    }

private:
    mutable std::function<void()> clockSet_;
};

class SystemClock final : public Clock {
public:
    LocalMoment Now() const override;
    std::chrono::system_clock::time_point WallNow() const override { return std::chrono::system_clock::now(); }
    int WallSecondsFor(int localSeconds) const override;
};

// How far the local time is ahead of UTC at `when`, in seconds.
long LocalOffsetAt(std::time_t when);

// SystemClock::WallSecondsFor from the wall-clock second `from`, in the process's time zone.
int WallSecondsFor(std::int64_t from, int localSeconds);

// A moment from its parts (for tests and the system clock alike).
LocalMoment MakeMoment(std::int64_t day, int hour, int minute, int second);

}  // namespace plandrel
