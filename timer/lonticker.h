#pragma once
// Lonticker: a timer whose interval is given in days, hours, minutes and seconds, far
// longer than a plain event-loop timer allows. It counts whole one-second ticks while
// enabled, reports the time left after every tick through CountDown and raises Timer
// when the count reaches the interval, then starts over.
//
// Ticks keep the phase of the enabling: the k-th tick after enabling is due k seconds
// later on the monotonic clock, so a late tick is delivered late without shifting the
// ones after it, and setting the wall clock changes nothing. Ticks coalesce like those of
// a window timer: a tick that falls due while the thread is busy is delivered once, late,
// and the seconds missed during a long block are neither delivered nor counted (the count
// is of ticks delivered), so a stall never ends in a burst. An instance nobody listens to
// for CountDown sleeps until its Timer is due; its count is the same as if it had woken
// every second on time (see TickHub).
//
// A new instance is disabled with all interval parts 0. Use it on the thread that
// created it.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "timer/tick_hub.h"

namespace plandrel {

class LontickerPropertyBag;

class Lonticker : public QObject, private TickClient {
    Q_OBJECT

public:
    explicit Lonticker(QObject* parent = nullptr);
    // Ticks from the given hub instead of the thread's own (tests pass a manual hub).
    explicit Lonticker(std::shared_ptr<TickHub> hub, QObject* parent = nullptr);
    ~Lonticker() override;

    int IntervalSeconds() const { return seconds_; }
    int IntervalMinutes() const { return minutes_; }
    int IntervalHours() const { return hours_; }
    int IntervalDays() const { return days_; }
    // Each setter restarts the count from 0 with the new total. A value whose total of
    // days*86400 + hours*3600 + minutes*60 + seconds leaves the 32-bit range is refused
    // (false): the parts, the total and the count stay as they were.
    bool SetIntervalSeconds(int value);
    bool SetIntervalMinutes(int value);
    bool SetIntervalHours(int value);
    bool SetIntervalDays(int value);

    bool Enabled() const { return enabled_; }
    // Switching off keeps the count; switching on again resumes it.
    void SetEnabled(bool enabled);

    // The service keeps the task name here.
    QString Tag() const { return tag_; }
    void SetTag(const QString& tag) { tag_ = tag; }

    // The text of the about window; the library itself shows no window.
    static QString About();

    int TotalSeconds() const { return total_; }
    // Ticks counted since the last Timer event or reset.
    std::int64_t ElapsedSeconds() const;

    // The five stored properties (see LontickerPropertyBag). Loading refuses (false) a
    // value that is not a number or a total outside the 32-bit range and then changes
    // nothing; a loaded control restarts its count.
    void SaveProperties(LontickerPropertyBag& bag) const;
    bool LoadProperties(const LontickerPropertyBag& bag);

signals:
    // Time left until Timer after this tick; the last one before Timer is all zeros.
    // Years, months and weeks are always 0.
    void CountDown(int years, int months, int weeks, int days, int hours, int minutes,
                   int seconds);
    void Timer();
    void EnabledChanged(bool enabled);
    void IntervalChanged();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct Parts {
        int days, hours, minutes, seconds;
    };
    static std::optional<std::int32_t> TotalOf(const Parts& parts);
    bool ApplyInterval(const Parts& parts);
    bool HasCountDownReceivers() const;

    void OnTickDue(TickTime due) override;
    std::int64_t DueTicks(TickTime upTo) const;
    std::int64_t SilentTicksBeforeNextEvent() const;
    void CountDeliveredSilentTicks();
    void Reschedule();

    std::shared_ptr<TickHub> hub_;
    int seconds_ = 0, minutes_ = 0, hours_ = 0, days_ = 0;
    std::int32_t total_ = 0;
    std::int64_t elapsed_ = 0;
    bool enabled_ = false;
    QString tag_;

    // Ticks are due at enabledAt_ + k seconds; ticksCounted_ of them have been counted.
    TickTime enabledAt_{};
    std::int64_t ticksCounted_ = 0;
    bool countDownHeard_ = false;
    // Set by disconnectNotify, possibly on another thread: the next tick asks Qt again
    // whether CountDown still has a receiver instead of asking on every tick.
    std::atomic<bool> receiverMayHaveGone_{false};
    std::optional<TickHub::Handle> scheduled_;
    // While a tick is delivered: where the destructor notes that a receiver deleted us.
    bool* destroyed_ = nullptr;
};

}  // namespace plandrel

#include "timer/lonticker_factory.h"
