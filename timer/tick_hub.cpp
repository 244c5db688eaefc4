#include "timer/tick_hub.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace plandrel {

namespace {

// A wake-up that arrives with nothing due (a far deadline armed in steps) just re-arms.
constexpr std::chrono::milliseconds kLongestWait{std::chrono::hours(24)};
// Deliveries per wake-up; after a long stall the rest follows on the next loop pass so
// that a stop request is not starved by catch-up ticks.
constexpr int kMostPerWakeUp = 200000;
// An entry due at most this long after now (while delivering: after the instant being
// delivered) and not before the lane's last entry joins the lane: the next tick of an
// instance that listens to CountDown.
constexpr TickTime kLaneSpan = std::chrono::seconds(1);

}  // namespace

std::shared_ptr<TickHub> TickHub::ForCurrentThread() {
    thread_local std::weak_ptr<TickHub> current;
    if (auto hub = current.lock()) return hub;
    std::shared_ptr<TickHub> hub(new TickHub(false));
    current = hub;
    return hub;
}

std::shared_ptr<TickHub> TickHub::CreateManual() {
    return std::shared_ptr<TickHub>(new TickHub(true));
}

TickHub::TickHub(bool manual) : manual_(manual) {
    if (manual_) return;
    wakeUp_ = std::make_unique<QTimer>();
    wakeUp_->setSingleShot(true);
    wakeUp_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wakeUp_.get(), &QTimer::timeout, [this] {
        // An instance deleted by a handler may release the last reference to the hub.
        const auto keepAlive = shared_from_this();
        DeliverDue(Now());
    });
}

TickHub::~TickHub() = default;

TickTime TickHub::Now() const {
    if (manual_) return manualNow_;
    return std::chrono::duration_cast<TickTime>(
        std::chrono::steady_clock::now().time_since_epoch());
}

TickTime TickHub::DeliveredUpTo() const {
    if (delivering_) return deliveringAt_;
    const TickTime now = Now();
    const Handle* earliest = Earliest();
    if (!earliest || earliest->due > now) return now;
    return earliest->due - TickTime(1);
}

std::optional<TickTime> TickHub::NextDue() const {
    const Handle* earliest = Earliest();
    if (!earliest) return std::nullopt;
    return earliest->due;
}

TickHub::Handle TickHub::Schedule(TickClient* client, TickTime due, const Handle* previous) {
    if (previous) Remove(*previous);
    Handle handle{due, nextSequence_++, client};
    if ((lane_.empty() || due >= lane_.back().due) &&
        due - (delivering_ ? deliveringAt_ : Now()) <= kLaneSpan) {
        lane_.push_back(handle);
        ++laneLive_;
    } else {
        entries_.insert(handle);
    }
    Arm();
    return handle;
}

void TickHub::Cancel(const Handle& handle) {
    Remove(handle);
    Arm();
}

// A handle the hub no longer holds (delivered or cancelled before) changes nothing.
void TickHub::Remove(const Handle& handle) {
    if (entries_.erase(handle) != 0) return;
    const auto at = std::lower_bound(lane_.begin(), lane_.end(), handle);
    if (at == lane_.end() || at->sequence != handle.sequence || !at->client) return;
    at->client = nullptr;
    --laneLive_;
    DropCancelledFromLaneFront();
}

void TickHub::DropCancelledFromLaneFront() {
    while (!lane_.empty() && !lane_.front().client) lane_.pop_front();
}

bool TickHub::LaneFirst() const {
    return !lane_.empty() && (entries_.empty() || lane_.front() < *entries_.begin());
}

const TickHub::Handle* TickHub::Earliest() const {
    if (LaneFirst()) return &lane_.front();
    return entries_.empty() ? nullptr : &*entries_.begin();
}

void TickHub::PopEarliest() {
    if (LaneFirst()) {
        lane_.pop_front();
        --laneLive_;
        DropCancelledFromLaneFront();
    } else {
        entries_.erase(entries_.begin());
    }
}

void TickHub::Advance(TickTime by) {
    if (!manual_) return;
    manualNow_ += by;
    DeliverDue(manualNow_);
}

void TickHub::RunFor(TickTime by) {
    if (!manual_) return;
    const TickTime until = manualNow_ + by;
    for (const Handle* earliest = Earliest(); earliest && earliest->due <= until;
         earliest = Earliest()) {
        manualNow_ = std::max(manualNow_, earliest->due);
        DeliverDue(manualNow_);
    }
    manualNow_ = until;
}

void TickHub::DeliverDue(TickTime now) {
    if (delivering_) return;
    delivering_ = true;
    int delivered = 0;
    while (delivered < kMostPerWakeUp) {
        const Handle* earliest = Earliest();
        if (!earliest || earliest->due > now) break;
        const Handle handle = *earliest;
        PopEarliest();
        deliveringAt_ = handle.due;
        handle.client->OnTickDue(handle.due);
        ++delivered;
    }
    delivering_ = false;
    Arm();
}

void TickHub::Arm() {
    if (manual_ || delivering_) return;
    const Handle* next = Earliest();
    if (!next) {
        wakeUp_->stop();
        return;
    }
    const TickTime earliest = next->due;
    if (wakeUp_->isActive() && armedFor_ == earliest) return;
    armedFor_ = earliest;
    const TickTime wait = std::max(TickTime(0), earliest - Now());
    // Round up: waking a fraction of a millisecond early would only cost a second wake-up.
    auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait);
    waitMs = std::min(waitMs, kLongestWait);
    wakeUp_->start(waitMs);
}

}  // namespace plandrel
