#include "service/schedule/run_slices.h"

#include <QTimer>

namespace plandrel {

RunSlices::RunSlices(Start start, std::chrono::milliseconds budget, SteadyClock now, QObject* parent)
    : QObject(parent), start_(std::move(start)), budget_(budget), now_(std::move(now)) {
    if (!now_) now_ = &std::chrono::steady_clock::now;
}

bool RunSlices::TimeLeft() {
    const Instant now = now_();
    if (!turnBegan_) {
        turnBegan_ = now;
        // The turn ends when the loop comes round to this: the next one begins afresh.
        QTimer::singleShot(0, this, [this] { turnBegan_.reset(); });
    }
    return now - *turnBegan_ < budget_;
}

void RunSlices::Run(const std::string& name) {
    if (waitingNames_.count(name)) return;
    if (waiting_.empty() && TimeLeft()) {
        start_(name);
        return;
    }
    const auto second = std::chrono::floor<std::chrono::seconds>(now_().time_since_epoch()).count();
    waiting_[second].push_back(name);
    waitingNames_.insert(name);
    PostDrain();
}

void RunSlices::Clear() {
    waiting_.clear();
    waitingNames_.clear();
}

void RunSlices::PostDrain() {
    if (drainPosted_) return;
    drainPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        drainPosted_ = false;
        Drain();
    });
}

void RunSlices::Drain() {
    // At least one start a turn, however long the turn before it took.
    for (bool first = true; !waiting_.empty() && (TimeLeft() || first); first = false) {
        const auto latest = std::prev(waiting_.end());
        const std::string name = std::move(latest->second.front());
        latest->second.pop_front();
        if (latest->second.empty()) waiting_.erase(latest);
        waitingNames_.erase(name);
        start_(name);
    }
    // The loop comes round next, whatever else it has to do first.
    turnBegan_.reset();
    if (!waiting_.empty()) PostDrain();
}

}  // namespace plandrel
