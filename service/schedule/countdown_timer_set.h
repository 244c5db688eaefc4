#pragma once
// TaskTimer as plain records: per element its interval, its count and its phase, and one
// wake-up for the whole set at the nearest element that reaches its interval. An element
// counts exactly as a Lonticker nobody listens to for CountDown does (whole seconds from
// its enabling, a switch-off keeps the count and a switch-on resumes it, a late wake-up
// coalesces and keeps the phase), but costs a few dozen bytes instead of a QObject, so a
// hundred thousand tasks fit in a few megabytes. Elements due at the same instant fire in
// index order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/schedule/task_timer_set.h"
#include "timer/tick_hub.h"

namespace plandrel {

class CountdownTimerSet final : public TaskTimerSet, private TickClient {
public:
    // Wakes on the given hub; unset: the thread's own ticks. Tests pass a manual hub.
    explicit CountdownTimerSet(TimerHandler onTimer, std::shared_ptr<TickHub> hub = {});
    ~CountdownTimerSet() override;
    CountdownTimerSet(const CountdownTimerSet&) = delete;
    CountdownTimerSet& operator=(const CountdownTimerSet&) = delete;

    int Count() const override { return static_cast<int>(elements_.size()); }
    bool Add(const std::string& tag, const TimerInterval& interval) override;
    // Only from a set on the same hub: the count and phase are instants of its clock.
    bool Take(TaskTimerSet& from, int fromIndex) override;
    void Reserve(int count) override;
    std::string Tag(int index) const override;
    bool Enabled(int index) const override;
    void SetEnabled(int index, bool enabled) override;
    std::uint64_t Switches() const override { return switches_; }
    std::optional<std::int64_t> SecondsLeft(int index) const override;
    void OnSwitch(std::function<void(int index)> listener) override { switched_ = std::move(listener); }

    // The interval in seconds as the timer took it (a part that would leave the 32-bit
    // range is refused, as Lonticker's setters refuse it).
    std::int32_t TotalSeconds(int index) const;

private:
    struct Element {
        TickTime enabledAt{};         // ticks are due at enabledAt + k seconds
        std::int64_t ticksCounted = 0;
        std::int32_t total = 0;
        std::int32_t elapsed = 0;     // below total: it starts over on reaching it
        bool enabled = false;
        bool scheduled = false;       // has an entry in the heap at DueOf()
        bool gone = false;            // taken over by another set
    };
    struct Due {
        TickTime at;
        int index;
        // std::push_heap keeps the greatest on top: the earliest instant, then the lowest index.
        bool operator<(const Due& other) const {
            return at != other.at ? at > other.at : index > other.index;
        }
    };

    const Element* element(int index) const;
    // The instant an enabled element reaches its interval. Counting the ticks in between
    // moves both counts alike, so it changes only on a switch or a delivery.
    static TickTime DueOf(const Element& e);
    bool Stale(const Due& entry) const;
    void AppendTag(std::string_view tag);
    TickTime DeliveredUpTo() const;
    std::int64_t DueTicks(const Element& e, TickTime upTo) const;
    static std::int64_t SilentTicksBeforeNextEvent(const Element& e);
    void CountDeliveredSilentTicks(Element& e) const;
    void Reschedule(int index);
    void DropStale();
    void Arm();
    void OnTickDue(TickTime due) override;
    // `destroyed` turns true when the handler deletes the set.
    void Deliver(int index, TickTime due, const bool& destroyed);

    TimerHandler onTimer_;
    std::shared_ptr<TickHub> hub_;
    std::vector<Element> elements_;
    // All tags end to end, element i's ending at tagEnds_[i]: a name costs its length, not
    // a string of its own.
    std::string tagText_;
    std::vector<std::size_t> tagEnds_;
    // Due instants of scheduled elements; an entry whose element has since moved on stays
    // until it comes up or the heap is rebuilt.
    std::vector<Due> heap_;
    std::size_t scheduledCount_ = 0;
    std::optional<TickHub::Handle> wakeUp_;
    bool delivering_ = false;
    TickTime deliveringAt_{};
    bool* destroyed_ = nullptr;  // the running delivery's mark, set by the destructor
    std::uint64_t switches_ = 0;
    std::function<void(int index)> switched_;
};

}  // namespace plandrel
