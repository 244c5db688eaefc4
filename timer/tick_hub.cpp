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
    if (entries_.empty() || entries_.begin()->due > now) return now;
    return entries_.begin()->due - TickTime(1);
}

TickHub::Handle TickHub::Schedule(TickClient* client, TickTime due, const Handle* previous) {
    if (previous) entries_.erase(*previous);
    Handle handle{due, nextSequence_++, client};
    entries_.insert(handle);
    Arm();
    return handle;
}

void TickHub::Cancel(const Handle& handle) {
    entries_.erase(handle);
    Arm();
}

void TickHub::Advance(TickTime by) {
    if (!manual_) return;
    manualNow_ += by;
    DeliverDue(manualNow_);
}

void TickHub::RunFor(TickTime by) {
    if (!manual_) return;
    const TickTime until = manualNow_ + by;
    while (!entries_.empty() && entries_.begin()->due <= until) {
        manualNow_ = std::max(manualNow_, entries_.begin()->due);
        DeliverDue(manualNow_);
    }
    manualNow_ = until;
}

void TickHub::DeliverDue(TickTime now) {
    if (delivering_) return;
    delivering_ = true;
    int delivered = 0;
    while (!entries_.empty() && entries_.begin()->due <= now && delivered < kMostPerWakeUp) {
        const Handle handle = *entries_.begin();
        entries_.erase(entries_.begin());
        deliveringAt_ = handle.due;
        handle.client->OnTickDue(handle.due);
        ++delivered;
    }
    delivering_ = false;
    Arm();
}

void TickHub::Arm() {
    if (manual_ || delivering_) return;
    if (entries_.empty()) {
        wakeUp_->stop();
        return;
    }
    const TickTime earliest = entries_.begin()->due;
    if (wakeUp_->isActive() && armedFor_ == earliest) return;
    armedFor_ = earliest;
    const TickTime wait = std::max(TickTime(0), earliest - Now());
    // Round up: waking a fraction of a millisecond early would only cost a second wake-up.
    auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait);
    waitMs = std::min(waitMs, kLongestWait);
    wakeUp_->start(waitMs);
}

}  // namespace plandrel
