#pragma once
// The evaluation, on the second and only when it can decide something: fires just after
// a second of the wall clock turns, the first second the plan says an evaluation could act
// in, and sleeps until then. A task due at 03:00:00 thus starts at 03:00:00.00x, and a
// service whose tasks are not due wakes only at their start and stop times and at
// midnight. Every wait is computed afresh from the wall clock, so a late wake-up is
// re-aligned by the next firing.
//
// A wall clock that is set re-plans at once: the second it now shows is evaluated right
// away (unless it was just evaluated), then the plan is made anew from there.
//
// The wall clock and the alarm are seams, so tests set the time and fire the alarm
// instead of waiting for it.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock/wall_alarm.h"

namespace plandrel {

class SecondTimer final : public QObject {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using TimePoint = std::chrono::system_clock::time_point;
    // Whole seconds of the wall clock from the current second to the first one (the
    // current one included) whose evaluation could act. Unset: 0, every second.
    using Plan = std::function<int()>;

    // How far past the turn of the second the evaluation runs: none. The alarm fires once
    // the wall clock reads the instant and the evaluation reads the precise clock, so a
    // start-time task is late by no more than its program's start; an early wake-up (a
    // clock slewed under a monotonic wait) is slept off again.
    static constexpr std::chrono::microseconds kPastTheSecond{0};

    // Unset `now`: the system's wall clock, and without an alarm a timerfd on it. A wall
    // clock of the caller's without an alarm: a wait on the monotonic clock that follows it.
    explicit SecondTimer(std::function<void()> tick, WallClock now = {}, std::unique_ptr<WallAlarm> alarm = nullptr,
                         QObject* parent = nullptr);
    ~SecondTimer() override;

    void setPlan(Plan plan) { plan_ = std::move(plan); }
    void start();
    void stop();
    bool isActive() const { return active_; }
    // The wall-clock instant the armed firing is for.
    TimePoint armedFor() const { return armedFor_; }

    // What the next evaluation sees changed outside an evaluation (a timer was switched):
    // plan again from the next second on.
    void replan();
    // The wall clock was set.
    void clockWasSet();

private:
    void Fired();
    void Evaluate(TimePoint second);
    // Arms for the first second from `earliest` on that the plan asks for.
    void Arm(TimePoint earliest);

    std::function<void()> tick_;
    WallClock now_;
    std::unique_ptr<WallAlarm> alarm_;
    Plan plan_;
    bool active_ = false;
    TimePoint armedFor_{};
    // The second of the last evaluation: never two in one second.
    std::optional<TimePoint> lastEvaluated_;
};

}  // namespace plandrel
