#pragma once
// One wake-up source per thread for all Lonticker instances of that thread.
//
// Every instance asks the hub to be called at one instant of the monotonic clock (its
// next tick that has an observable effect); the hub keeps those instants ordered and
// arms a single precise timer for the earliest. Ten thousand task timers that only
// raise their event once an hour thus cost one wake-up per event, not ten thousand
// wake-ups a second, and because every instant is computed from the instance's own
// enabling time, late delivery never shifts the ticks that follow.
//
// An instance that listens to CountDown is due again one second after each delivery, so
// those entries arrive in the order they fall due: they wait in a first-in first-out lane
// instead of the ordered set, which spares a tree insertion and a node per tick. Delivery
// takes the earlier of the two fronts, so the order is the same as with one set.
//
// Tests use a manual hub: its clock moves only when the test calls Advance() (the thread
// was busy that long: what fell due is delivered once, late, right there) or RunFor()
// (the thread idled that long: everything is delivered on its own instant).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>

class QTimer;

namespace plandrel {

using TickTime = std::chrono::nanoseconds;  // on the monotonic clock

class TickClient {
public:
    // The instant the client asked for has come (the hub's clock is at or past it).
    virtual void OnTickDue(TickTime due) = 0;

protected:
    ~TickClient() = default;
};

class TickHub : public std::enable_shared_from_this<TickHub> {
public:
    struct Handle {
        TickTime due{};
        std::uint64_t sequence = 0;
        TickClient* client = nullptr;
        friend bool operator<(const Handle& a, const Handle& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        }
    };

    // The hub of the calling thread, driven by the real monotonic clock and the thread's
    // Qt event loop. It lives as long as some instance holds it.
    static std::shared_ptr<TickHub> ForCurrentThread();
    // A hub whose clock starts at 0 and moves only through Advance().
    static std::shared_ptr<TickHub> CreateManual();

    ~TickHub();
    TickHub(const TickHub&) = delete;
    TickHub& operator=(const TickHub&) = delete;

    TickTime Now() const;
    // Everything due up to this instant has been handed out: while the hub delivers, the
    // instant of the entry being delivered; otherwise now, or just before the earliest
    // entry that is due but still waits for the event loop.
    TickTime DeliveredUpTo() const;

    // Replaces `previous` (if given) in one step, so the wake-up is re-armed only once.
    Handle Schedule(TickClient* client, TickTime due, const Handle* previous = nullptr);
    void Cancel(const Handle& handle);
    std::size_t PendingCount() const { return entries_.size() + laneLive_; }
    // The instant of the earliest entry, if any: when the hub wakes up next.
    std::optional<TickTime> NextDue() const;

    // Manual hubs only: moves the clock forward and delivers what fell due, in order, as
    // after a thread that was blocked for `by`.
    void Advance(TickTime by);
    // Manual hubs only: moves the clock forward by `by`, stopping at every due instant on
    // the way to deliver it there, as a thread that idles in its event loop would.
    void RunFor(TickTime by);

private:
    explicit TickHub(bool manual);
    bool LaneFirst() const;
    const Handle* Earliest() const;
    void PopEarliest();
    void Remove(const Handle& handle);
    void DropCancelledFromLaneFront();
    void DeliverDue(TickTime now);
    void Arm();

    bool manual_;
    TickTime manualNow_{};
    std::set<Handle> entries_;
    // Ordered by (due, sequence) by construction; a cancelled entry stays in place with no
    // client until it reaches the front, which is never cancelled.
    std::deque<Handle> lane_;
    std::size_t laneLive_ = 0;
    std::uint64_t nextSequence_ = 0;
    bool delivering_ = false;
    TickTime deliveringAt_{};
    std::unique_ptr<QTimer> wakeUp_;
    TickTime armedFor_{};
};

}  // namespace plandrel
