#include "platform/clock/timerfd_wall_alarm.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>

namespace plandrel {

namespace {
// Disarmed, the fd still has to hear of clock changes, which only an armed timer does:
// it waits for an instant that never comes.
constexpr auto kFarAway = std::chrono::hours(24 * 365 * 100);
}  // namespace

TimerfdWallAlarm::TimerfdWallAlarm() {
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Readable(); });
    Disarm();
}

TimerfdWallAlarm::~TimerfdWallAlarm() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool TimerfdWallAlarm::Set(TimePoint at) {
    if (fd_ < 0) return false;
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(at.time_since_epoch());
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(duration_cast<seconds>(sinceEpoch).count());
    spec.it_value.tv_nsec = static_cast<long>((sinceEpoch % seconds(1)).count());
    // An instant at or before the epoch would read as "disarm".
    if (spec.it_value.tv_sec <= 0) spec.it_value = {0, 1};
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void TimerfdWallAlarm::ArmAt(TimePoint at) { armed_ = Set(at); }

void TimerfdWallAlarm::Disarm() {
    armed_ = false;
    Set(std::chrono::system_clock::now() + kFarAway);
}

void TimerfdWallAlarm::Readable() {
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        // The clock was set. The timer stays cancelled until armed again: the listener
        // plans anew (and arms), otherwise keep listening.
        armed_ = false;
        Disarm();
        if (clockSet) clockSet();
        return;
    }
    if (got != static_cast<ssize_t>(sizeof expirations) || !armed_) return;
    armed_ = false;
    if (fired) fired();
}

}  // namespace plandrel
