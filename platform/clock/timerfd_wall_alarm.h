#pragma once
// WallAlarm on a timerfd of CLOCK_REALTIME armed for an absolute instant with
// TFD_TIMER_CANCEL_ON_SET: it fires when the wall clock reaches the instant (after a
// suspend too, which a wait on the monotonic clock would oversleep) and is cancelled,
// which is the word that the clock was set, when anyone sets the clock.

#include <memory>

#include "platform/clock/wall_alarm.h"

class QSocketNotifier;

namespace plandrel {

class TimerfdWallAlarm final : public WallAlarm {
public:
    TimerfdWallAlarm();
    ~TimerfdWallAlarm() override;
    TimerfdWallAlarm(const TimerfdWallAlarm&) = delete;
    TimerfdWallAlarm& operator=(const TimerfdWallAlarm&) = delete;

    // False when the kernel gave no timer; the alarm then never fires.
    bool Valid() const { return fd_ >= 0; }
    void ArmAt(TimePoint at) override;
    void Disarm() override;

private:
    void Readable();
    bool Set(TimePoint at);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool armed_ = false;
};

}  // namespace plandrel
