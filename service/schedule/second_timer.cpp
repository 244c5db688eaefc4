/*
 * Runs a callback just after a second of the wall clock turns. Starting, replanning and finishing
 * an evaluation all lead to Arm(), which asks the plan and sets the alarm; the alarm calls
 * Fired(), which evaluates and so arms again. Clearing `active_` breaks this cycle.
 */
#include "service/schedule/second_timer.h"

#include "platform/clock/steady_wall_alarm.h"
#include "platform/clock/timerfd_wall_alarm.h"

namespace plandrel {

namespace {
using std::chrono::seconds;
SecondTimer::TimePoint SecondOf(SecondTimer::TimePoint instant) { return std::chrono::floor<seconds>(instant); }
}  // namespace

SecondTimer::SecondTimer(std::function<void()> tick, WallClock now, std::unique_ptr<WallAlarm> alarm, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), now_(std::move(now)), alarm_(std::move(alarm)) {
    // Has to come before `now_` gets its default, as afterwards a caller's clock could not be told
    // from the system's. An invalid timerfd falls through to the SteadyWallAlarm below.
    if (!alarm_ && !now_) {
        auto timerfd = std::make_unique<TimerfdWallAlarm>();
        if (timerfd->Valid()) alarm_ = std::move(timerfd);
    }
    if (!now_) now_ = &std::chrono::system_clock::now;
    if (!alarm_) alarm_ = std::make_unique<SteadyWallAlarm>(now_);
    alarm_->fired = [this] { Fired(); };
    alarm_->clockSet = [this] { clockWasSet(); };
}

SecondTimer::~SecondTimer() = default;

void SecondTimer::start() {
    active_ = true;
    lastEvaluated_.reset();
    Arm(SecondOf(now_()) + seconds(1));
}

void SecondTimer::stop() {
    active_ = false;
    alarm_->Disarm();
}

void SecondTimer::replan() {
    if (active_) Arm(SecondOf(now_()) + seconds(1));
}

void SecondTimer::clockWasSet() {
    if (!active_) return;
    const TimePoint second = SecondOf(now_());
    if (lastEvaluated_ != second) {
        Evaluate(second);
        return;
    }
    Arm(second + seconds(1));
}

void SecondTimer::Arm(TimePoint earliest) {
    const int ahead = plan_ ? plan_() : 0;
    const TimePoint planned = SecondOf(now_()) + seconds(std::max(ahead, 0));
    // At 10:00:00.400 a plan of 5 arms for 10:00:05.002; with a plan of 0, `earliest` wins after
    // start() and gives 10:00:01.002.
    armedFor_ = std::max(earliest, planned) + kPastTheSecond;
    alarm_->ArmAt(armedFor_);
}

void SecondTimer::Fired() {
    if (!active_) return;
    const TimePoint now = now_();
    // Early (a wake-up a little soon): the second this firing was for has not come.
    if (now + kPastTheSecond < armedFor_) {
        alarm_->ArmAt(armedFor_);
        return;
    }
    Evaluate(SecondOf(now));
}

void SecondTimer::Evaluate(TimePoint second) {
    // Noted before the tick, so a clock change reported during it does not evaluate the same
    // second again.
    lastEvaluated_ = second;
    tick_();
    // An evaluation that took past its second leaves that later second unevaluated.
    if (active_) Arm(second + seconds(1));
}

}  // namespace plandrel
