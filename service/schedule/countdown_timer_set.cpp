#include "service/schedule/countdown_timer_set.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace plandrel {

namespace {

constexpr TickTime kOneSecond = std::chrono::seconds(1);

bool Fits32(std::int64_t value) { return std::in_range<std::int32_t>(value); }

// The total of hours, minutes and seconds, with every product and partial sum in the
// 32-bit range the interval has always been computed in; none when one leaves it.
std::optional<std::int32_t> TotalOf(int hours, int minutes, int seconds) {
    const std::int64_t h = std::int64_t{hours} * 3600;
    const std::int64_t m = std::int64_t{minutes} * 60;
    if (!Fits32(h) || !Fits32(m)) return std::nullopt;
    std::int64_t sum = h + m;
    if (!Fits32(sum)) return std::nullopt;
    sum += seconds;
    if (!Fits32(sum)) return std::nullopt;
    return static_cast<std::int32_t>(sum);
}

// The interval set part by part, seconds, minutes, hours, as a timer is preset: a part
// whose total would not fit is refused and the others stand.
std::int32_t TotalSetInTurn(const TimerInterval& interval) {
    int hours = 0, minutes = 0, seconds = 0;
    std::int32_t total = 0;
    if (const auto t = TotalOf(hours, minutes, interval.seconds)) seconds = interval.seconds, total = *t;
    if (const auto t = TotalOf(hours, interval.minutes, seconds)) minutes = interval.minutes, total = *t;
    if (const auto t = TotalOf(interval.hours, minutes, seconds)) total = *t;
    return total;
}

}  // namespace

CountdownTimerSet::CountdownTimerSet(TimerHandler onTimer, std::shared_ptr<TickHub> hub)
    : onTimer_(std::move(onTimer)), hub_(hub ? std::move(hub) : TickHub::ForCurrentThread()) {}

CountdownTimerSet::~CountdownTimerSet() {
    if (wakeUp_) hub_->Cancel(*wakeUp_);
    if (destroyed_) *destroyed_ = true;
}

bool CountdownTimerSet::Add(const std::string& tag, const TimerInterval& interval) {
    Element added;
    added.total = TotalSetInTurn(interval);
    elements_.push_back(added);
    AppendTag(tag);
    return true;
}

void CountdownTimerSet::Reserve(int count) {
    if (count <= Count()) return;
    elements_.reserve(static_cast<std::size_t>(count));
    tagEnds_.reserve(static_cast<std::size_t>(count));
}

void CountdownTimerSet::AppendTag(std::string_view tag) {
    tagText_.append(tag);
    tagEnds_.push_back(tagText_.size());
}

bool CountdownTimerSet::Take(TaskTimerSet& from, int fromIndex) {
    auto* other = dynamic_cast<CountdownTimerSet*>(&from);
    if (!other || other == this || other->hub_ != hub_) return false;
    const Element* taken = other->element(fromIndex);
    if (!taken) return false;
    // Its count goes on untouched: only who hears of it changes.
    const Element moved = *taken;
    Element& left = other->elements_[static_cast<std::size_t>(fromIndex)];
    if (left.scheduled) --other->scheduledCount_;
    left = Element{};
    left.gone = true;
    other->Arm();
    const int index = Count();
    elements_.push_back(moved);
    AppendTag(other->Tag(fromIndex));
    if (moved.scheduled) {
        ++scheduledCount_;
        heap_.push_back({DueOf(moved), index});
        std::push_heap(heap_.begin(), heap_.end());
        Arm();
    }
    return true;
}

const CountdownTimerSet::Element* CountdownTimerSet::element(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    const Element& e = elements_[static_cast<std::size_t>(index)];
    return e.gone ? nullptr : &e;
}

std::string CountdownTimerSet::Tag(int index) const {
    if (index < 0 || index >= Count()) return {};
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : tagEnds_[i - 1];
    return tagText_.substr(begin, tagEnds_[i] - begin);
}

bool CountdownTimerSet::Enabled(int index) const {
    const Element* e = element(index);
    return e && e->enabled;
}

std::int32_t CountdownTimerSet::TotalSeconds(int index) const {
    const Element* e = element(index);
    return e ? e->total : 0;
}

TickTime CountdownTimerSet::DeliveredUpTo() const {
    return delivering_ ? deliveringAt_ : hub_->DeliveredUpTo();
}

std::int64_t CountdownTimerSet::DueTicks(const Element& e, TickTime upTo) const {
    if (!e.enabled || upTo < e.enabledAt) return 0;
    return (upTo - e.enabledAt) / kOneSecond;
}

// Ticks that change nothing anyone sees: all but the one that reaches the interval.
std::int64_t CountdownTimerSet::SilentTicksBeforeNextEvent(const Element& e) {
    if (e.total > 0) return std::int64_t{e.total} - e.elapsed - 1;
    return std::numeric_limits<std::int64_t>::max();  // 0 counts nothing, a negative total is never reached
}

void CountdownTimerSet::CountDeliveredSilentTicks(Element& e) const {
    const std::int64_t due = DueTicks(e, DeliveredUpTo()) - e.ticksCounted;
    if (due <= 0) return;
    const std::int64_t counted = std::min(due, SilentTicksBeforeNextEvent(e));
    e.ticksCounted += counted;
    // Only a positive total is ever reached; below it the count fits its 32 bits.
    if (e.total > 0) e.elapsed = static_cast<std::int32_t>(e.elapsed + counted);
}

std::optional<std::int64_t> CountdownTimerSet::SecondsLeft(int index) const {
    const Element* e = element(index);
    if (!e || e->total <= 0) return std::nullopt;
    std::int64_t elapsed = e->elapsed;
    const std::int64_t due = DueTicks(*e, DeliveredUpTo()) - e->ticksCounted;
    if (due > 0) elapsed += std::min(due, SilentTicksBeforeNextEvent(*e));
    return std::max<std::int64_t>(0, e->total - elapsed);
}

void CountdownTimerSet::SetEnabled(int index, bool enabled) {
    if (!element(index)) return;
    Element& e = elements_[static_cast<std::size_t>(index)];
    // Switching on an enabled timer must not restart its phase: the evaluation asks for
    // "enabled" again and again.
    if (enabled == e.enabled) return;
    if (enabled) {
        e.enabled = true;
        e.enabledAt = hub_->Now();
        e.ticksCounted = 0;
    } else {
        CountDeliveredSilentTicks(e);
        e.enabled = false;
    }
    Reschedule(index);
    ++switches_;
    if (switched_) switched_(index);
}

void CountdownTimerSet::Reschedule(int index) {
    Element& e = elements_[static_cast<std::size_t>(index)];
    if (!e.enabled || e.total <= 0) {
        if (e.scheduled) --scheduledCount_;
        e.scheduled = false;
        Arm();
        return;
    }
    if (e.scheduled) return;  // its instant is still the one in the heap
    ++scheduledCount_;
    e.scheduled = true;
    heap_.push_back({DueOf(e), index});
    std::push_heap(heap_.begin(), heap_.end());
    Arm();
}

TickTime CountdownTimerSet::DueOf(const Element& e) {
    return e.enabledAt + (e.ticksCounted + (std::int64_t{e.total} - e.elapsed)) * kOneSecond;
}

bool CountdownTimerSet::Stale(const Due& entry) const {
    const Element& e = elements_[static_cast<std::size_t>(entry.index)];
    return !e.scheduled || DueOf(e) != entry.at;
}

void CountdownTimerSet::DropStale() {
    const auto stale = [this](const Due& entry) { return Stale(entry); };
    // Many switches leave many entries behind: rebuild rather than let them pile up.
    if (heap_.size() > 2 * scheduledCount_ + 64) {
        std::erase_if(heap_, stale);
        std::make_heap(heap_.begin(), heap_.end());
    }
    while (!heap_.empty() && stale(heap_.front())) {
        std::pop_heap(heap_.begin(), heap_.end());
        heap_.pop_back();
    }
}

// One hub entry for the whole set, at its earliest element.
void CountdownTimerSet::Arm() {
    if (delivering_) return;
    DropStale();
    if (heap_.empty()) {
        if (wakeUp_) hub_->Cancel(*wakeUp_);
        wakeUp_.reset();
        return;
    }
    const TickTime earliest = heap_.front().at;
    if (wakeUp_ && wakeUp_->due == earliest) return;
    wakeUp_ = hub_->Schedule(this, earliest, wakeUp_ ? &*wakeUp_ : nullptr);
}

void CountdownTimerSet::OnTickDue(TickTime) {
    wakeUp_.reset();  // the hub has taken the entry out
    bool destroyed = false;
    destroyed_ = &destroyed;
    const TickTime now = hub_->Now();
    delivering_ = true;
    for (;;) {
        while (!heap_.empty() && Stale(heap_.front())) {
            std::pop_heap(heap_.begin(), heap_.end());
            heap_.pop_back();
        }
        if (heap_.empty() || heap_.front().at > now) break;
        const Due next = heap_.front();
        std::pop_heap(heap_.begin(), heap_.end());
        heap_.pop_back();
        Deliver(next.index, next.at, destroyed);
        if (destroyed) return;
    }
    delivering_ = false;
    destroyed_ = nullptr;
    Arm();
}

void CountdownTimerSet::Deliver(int index, TickTime due, const bool& destroyed) {
    Element& e = elements_[static_cast<std::size_t>(index)];
    e.scheduled = false;
    --scheduledCount_;
    deliveringAt_ = due;
    CountDeliveredSilentTicks(e);
    if (!e.enabled || e.total == 0 || DueTicks(e, due) <= e.ticksCounted) {
        Reschedule(index);
        return;
    }
    ++e.ticksCounted;
    ++e.elapsed;
    // Coalescing: this one tick stands for every second that passed while the thread was
    // busy; the next keeps the phase of the enabling.
    e.ticksCounted = std::max(e.ticksCounted, DueTicks(e, hub_->Now()));
    if (e.elapsed == e.total) {
        e.elapsed = 0;
        if (onTimer_) onTimer_(index);
        if (destroyed) return;
    }
    // The handler may have switched it, or handed it to another set.
    Reschedule(index);
}

}  // namespace plandrel
