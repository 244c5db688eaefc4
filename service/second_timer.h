#pragma once
// The once-a-second evaluation, on the second: fires just after each second of the wall
// clock turns, so that a task due at 03:00:00 starts at 03:00:00.00x and not somewhere
// within that second. Every wait is computed afresh from the wall clock, so a clock that
// is set (or a late wake-up) is re-aligned by the next firing at the latest.
//
// When the next evaluation comes is decided in Arm() alone; the wall clock is a seam, so
// tests set the time instead of waiting for it.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace plandrel {

class SecondTimer final : public QObject {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // How far past the turn of the second the evaluation runs: enough that the clock has
    // surely turned, small against the 20 ms a start-time task may be late.
    static constexpr std::chrono::milliseconds kPastTheSecond{2};

    explicit SecondTimer(std::function<void()> tick, WallClock now = &std::chrono::system_clock::now,
                         QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }
    // The wall-clock instant the armed firing is for.
    std::chrono::system_clock::time_point armedFor() const { return armedFor_; }

private:
    void Arm();
    void Fired();

    std::function<void()> tick_;
    WallClock now_;
    QTimer timer_;
    std::chrono::system_clock::time_point armedFor_{};
};

}  // namespace plandrel
