#include "timer/lonticker.h"

#include <QMetaMethod>

#include <algorithm>
#include <limits>

#include "timer/lonticker_property_bag.h"

namespace plandrel {

namespace {

constexpr TickTime kTick = std::chrono::seconds(1);
constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

bool Fits32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Lets a delivery learn that a receiver deleted the instance, for the price of two stores:
// after that nothing of the instance may be touched.
class DestructionWatch {
public:
    explicit DestructionWatch(bool*& slot) : slot_(slot), outer_(slot) { slot_ = &destroyed_; }
    ~DestructionWatch() {
        if (destroyed_) {
            if (outer_) *outer_ = true;
        } else {
            slot_ = outer_;
        }
    }
    DestructionWatch(const DestructionWatch&) = delete;
    DestructionWatch& operator=(const DestructionWatch&) = delete;
    bool Destroyed() const { return destroyed_; }

private:
    bool*& slot_;
    bool* const outer_;
    bool destroyed_ = false;
};

}  // namespace

Lonticker::Lonticker(QObject* parent) : Lonticker(TickHub::ForCurrentThread(), parent) {}

Lonticker::Lonticker(std::shared_ptr<TickHub> hub, QObject* parent)
    : QObject(parent), hub_(std::move(hub)) {}

Lonticker::~Lonticker() {
    if (destroyed_) *destroyed_ = true;
    if (scheduled_) hub_->Cancel(*scheduled_);
}

// Every product and every partial sum must fit, as in the 32-bit arithmetic the interval
// has always been computed with: 30000 days minus 100000 hours is refused even though
// the final sum would fit.
std::optional<std::int32_t> Lonticker::TotalOf(const Parts& parts) {
    const std::int64_t days = std::int64_t{parts.days} * 86400;
    const std::int64_t hours = std::int64_t{parts.hours} * 3600;
    const std::int64_t minutes = std::int64_t{parts.minutes} * 60;
    if (!Fits32(days) || !Fits32(hours) || !Fits32(minutes)) return std::nullopt;
    std::int64_t sum = days + hours;
    if (!Fits32(sum)) return std::nullopt;
    sum += minutes;
    if (!Fits32(sum)) return std::nullopt;
    sum += parts.seconds;
    if (!Fits32(sum)) return std::nullopt;
    return static_cast<std::int32_t>(sum);
}

bool Lonticker::ApplyInterval(const Parts& parts) {
    const auto total = TotalOf(parts);
    if (!total) return false;
    CountDeliveredSilentTicks();
    days_ = parts.days;
    hours_ = parts.hours;
    minutes_ = parts.minutes;
    seconds_ = parts.seconds;
    total_ = *total;
    elapsed_ = 0;
    Reschedule();
    emit IntervalChanged();
    return true;
}

bool Lonticker::SetIntervalSeconds(int value) {
    return ApplyInterval({days_, hours_, minutes_, value});
}
bool Lonticker::SetIntervalMinutes(int value) {
    return ApplyInterval({days_, hours_, value, seconds_});
}
bool Lonticker::SetIntervalHours(int value) {
    return ApplyInterval({days_, value, minutes_, seconds_});
}
bool Lonticker::SetIntervalDays(int value) {
    return ApplyInterval({value, hours_, minutes_, seconds_});
}

void Lonticker::SetEnabled(bool enabled) {
    // Switching on an enabled timer must not restart its phase: the service's schedule
    // evaluation asks for "enabled" every second.
    if (enabled == enabled_) return;
    if (enabled) {
        enabled_ = true;
        enabledAt_ = hub_->Now();
        ticksCounted_ = 0;
    } else {
        CountDeliveredSilentTicks();
        enabled_ = false;
    }
    Reschedule();
    emit EnabledChanged(enabled_);
}

QString Lonticker::About() {
    return QStringLiteral("Lonticker 1.0\nZeitgeber für lange Intervalle "
                          "(Tage, Stunden, Minuten, Sekunden).");
}

std::int64_t Lonticker::DueTicks(TickTime upTo) const {
    if (!enabled_ || upTo < enabledAt_) return 0;
    return (upTo - enabledAt_) / kTick;
}

// How many ticks from now on would have no observable effect: none while someone
// listens to CountDown, all but the one that reaches the interval otherwise.
std::int64_t Lonticker::SilentTicksBeforeNextEvent() const {
    if (total_ == 0) return kUnlimited;
    if (countDownHeard_) return 0;
    if (total_ > 0) return total_ - elapsed_ - 1;
    return kUnlimited;  // a negative total is never reached
}

void Lonticker::CountDeliveredSilentTicks() {
    const std::int64_t due = DueTicks(hub_->DeliveredUpTo()) - ticksCounted_;
    if (due <= 0) return;
    const std::int64_t counted = std::min(due, SilentTicksBeforeNextEvent());
    ticksCounted_ += counted;
    if (total_ != 0) elapsed_ += counted;
}

std::int64_t Lonticker::ElapsedSeconds() const {
    if (total_ == 0) return elapsed_;
    const std::int64_t due = DueTicks(hub_->DeliveredUpTo()) - ticksCounted_;
    if (due <= 0) return elapsed_;
    return elapsed_ + std::min(due, SilentTicksBeforeNextEvent());
}

void Lonticker::Reschedule() {
    std::optional<std::int64_t> nextTick;
    if (enabled_ && total_ != 0) {
        if (countDownHeard_)
            nextTick = ticksCounted_ + 1;
        else if (total_ > 0)
            nextTick = ticksCounted_ + (total_ - elapsed_);
    }
    if (!nextTick) {
        if (scheduled_) hub_->Cancel(*scheduled_);
        scheduled_.reset();
        return;
    }
    const TickTime due = enabledAt_ + *nextTick * kTick;
    if (scheduled_ && scheduled_->due == due) return;
    scheduled_ = hub_->Schedule(this, due, scheduled_ ? &*scheduled_ : nullptr);
}

void Lonticker::OnTickDue(TickTime due) {
    scheduled_.reset();  // the hub has taken the entry out
    // Losing the last CountDown receiver is noticed here, never in disconnectNotify: Qt
    // may call that with its connection lock held (a receiver being destroyed), and asking
    // isSignalConnected() there deadlocks whenever both objects share a lock of its pool.
    // disconnectNotify only marks that something went; asking costs a lock, so it is asked
    // once after that, not on every tick.
    if (countDownHeard_ && receiverMayHaveGone_.load(std::memory_order_relaxed)) {
        receiverMayHaveGone_.store(false, std::memory_order_relaxed);
        if (!HasCountDownReceivers()) countDownHeard_ = false;
    }
    CountDeliveredSilentTicks();
    if (!enabled_ || total_ == 0 || DueTicks(due) <= ticksCounted_) {
        Reschedule();
        return;
    }

    ++ticksCounted_;
    ++elapsed_;
    // Coalescing: this one tick stands for every second that passed while the thread was
    // busy. The seconds in between are not delivered and not counted; the next tick keeps
    // the phase of the enabling.
    ticksCounted_ = std::max(ticksCounted_, DueTicks(hub_->Now()));
    const DestructionWatch watch(destroyed_);
    if (countDownHeard_) {
        const std::int64_t left = std::int64_t{total_} - elapsed_;
        emit CountDown(0, 0, 0, static_cast<int>(left / 86400),
                       static_cast<int>(left % 86400 / 3600),
                       static_cast<int>(left % 86400 % 3600 / 60),
                       static_cast<int>(left % 86400 % 3600 % 60));
        if (watch.Destroyed()) return;
    }
    if (elapsed_ == total_) {
        elapsed_ = 0;
        emit Timer();
        if (watch.Destroyed()) return;
    }
    Reschedule();
}

bool Lonticker::HasCountDownReceivers() const {
    static const QMetaMethod countDown = QMetaMethod::fromSignal(&Lonticker::CountDown);
    return isSignalConnected(countDown);
}

void Lonticker::connectNotify(const QMetaMethod& signal) {
    if (countDownHeard_ || signal != QMetaMethod::fromSignal(&Lonticker::CountDown)) return;
    CountDeliveredSilentTicks();
    countDownHeard_ = true;
    Reschedule();
}

// Qt may hold its connection lock here; only the mark is safe (see OnTickDue).
void Lonticker::disconnectNotify(const QMetaMethod&) {
    receiverMayHaveGone_.store(true, std::memory_order_relaxed);
}

void Lonticker::SaveProperties(LontickerPropertyBag& bag) const {
    bag.Write(QStringLiteral("IntervalSeconds"), seconds_, 0);
    bag.Write(QStringLiteral("IntervalHours"), hours_, 0);
    bag.Write(QStringLiteral("Enabled"), enabled_, true);
    bag.Write(QStringLiteral("IntervalMinutes"), minutes_, 0);
    bag.Write(QStringLiteral("IntervalDays"), days_, 0);
}

bool Lonticker::LoadProperties(const LontickerPropertyBag& bag) {
    bool ok[4] = {};
    Parts parts{};
    parts.seconds = bag.Read(QStringLiteral("IntervalSeconds"), 0).toInt(&ok[0]);
    parts.hours = bag.Read(QStringLiteral("IntervalHours"), 0).toInt(&ok[1]);
    const QVariant enabled = bag.Read(QStringLiteral("Enabled"), true);
    parts.minutes = bag.Read(QStringLiteral("IntervalMinutes"), 0).toInt(&ok[2]);
    parts.days = bag.Read(QStringLiteral("IntervalDays"), 0).toInt(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !enabled.canConvert<bool>()) return false;
    if (!ApplyInterval(parts)) return false;
    SetEnabled(enabled.toBool());
    return true;
}

}  // namespace plandrel
