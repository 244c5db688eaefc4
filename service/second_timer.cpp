#include "service/second_timer.h"

namespace plandrel {

SecondTimer::SecondTimer(std::function<void()> tick, WallClock now, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), now_(std::move(now)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Fired(); });
}

void SecondTimer::start() { Arm(); }

void SecondTimer::stop() { timer_.stop(); }

void SecondTimer::Arm() {
    using namespace std::chrono;
    const auto now = now_();
    armedFor_ = floor<seconds>(now) + seconds(1) + kPastTheSecond;
    timer_.start(ceil<milliseconds>(armedFor_ - now));
}

void SecondTimer::Fired() {
    // Early (the clock was set back, or the timer woke a little soon): the second this
    // firing was for has not come; wait for the next turn without evaluating.
    if (now_() + kPastTheSecond < armedFor_) {
        Arm();
        return;
    }
    Arm();  // before the tick: the tick may take a while, the grid must not move
    tick_();
}

}  // namespace plandrel
