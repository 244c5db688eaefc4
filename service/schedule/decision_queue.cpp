#include "service/schedule/decision_queue.h"

namespace plandrel {

void DecisionQueue::Resize(std::size_t tasks) {
    due_.assign(tasks, kNone);
    heap_ = {};
}

void DecisionQueue::Set(int index, std::optional<std::int64_t> second) {
    auto& due = due_[static_cast<std::size_t>(index)];
    const std::int64_t next = second.value_or(kNone);
    if (due == next) return;
    due = next;
    if (next == kNone) return;
    heap_.push({next, index});
    // Left-behind entries are dropped as they come up; a queue that holds far more of them
    // than tasks (a second far ahead moved again and again) is made anew.
    if (heap_.size() > 2 * due_.size() + 1024) {
        std::vector<Entry> live;
        live.reserve(due_.size());
        for (std::size_t i = 0; i < due_.size(); ++i)
            if (due_[i] != kNone) live.push_back({due_[i], static_cast<int>(i)});
        heap_ = decltype(heap_)(std::greater<>{}, std::move(live));
    }
}

std::optional<std::int64_t> DecisionQueue::At(int index) const {
    const std::int64_t due = due_[static_cast<std::size_t>(index)];
    return due == kNone ? std::nullopt : std::optional<std::int64_t>(due);
}

void DecisionQueue::DropStale() {
    while (!heap_.empty() && due_[static_cast<std::size_t>(heap_.top().index)] != heap_.top().second) heap_.pop();
}

std::optional<std::int64_t> DecisionQueue::Earliest() {
    DropStale();
    if (heap_.empty()) return std::nullopt;
    return heap_.top().second;
}

std::vector<int> DecisionQueue::TakeDue(std::int64_t second) {
    std::vector<int> due;
    for (DropStale(); !heap_.empty() && heap_.top().second <= second; DropStale()) {
        const int index = heap_.top().index;
        heap_.pop();
        due_[static_cast<std::size_t>(index)] = kNone;
        due.push_back(index);
    }
    return due;
}

}  // namespace plandrel
