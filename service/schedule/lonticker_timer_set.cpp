#include "service/schedule/lonticker_timer_set.h"

#include <algorithm>

#include "timer/lonticker.h"

namespace plandrel {

LontickerTimerSet::LontickerTimerSet(TimerHandler onTimer, Maker maker)
    : onTimer_(std::move(onTimer)), maker_(std::move(maker)) {
    if (!maker_) maker_ = [](QObject* parent) { return new Lonticker(parent); };
}

LontickerTimerSet::~LontickerTimerSet() = default;  // owner_ deletes the timers

bool LontickerTimerSet::Add(const std::string& tag, const TimerInterval& interval) {
    Lonticker* timer = maker_(&owner_);
    if (!timer) return false;
    timer->SetTag(QString::fromStdString(tag));
    timer->SetIntervalSeconds(interval.seconds);
    timer->SetIntervalMinutes(interval.minutes);
    timer->SetIntervalHours(interval.hours);
    timer->SetEnabled(false);
    Adopt(timer, tag);
    return true;
}

bool LontickerTimerSet::Take(TaskTimerSet& from, int fromIndex) {
    auto* other = dynamic_cast<LontickerTimerSet*>(&from);
    if (!other || other == this) return false;
    Lonticker* timer = other->timer(fromIndex);
    if (!timer) return false;
    // Its count goes on untouched: only who hears of it changes.
    QObject::disconnect(timer, nullptr, &other->owner_, nullptr);
    other->timers_[static_cast<std::size_t>(fromIndex)] = nullptr;
    timer->setParent(&owner_);
    Adopt(timer, other->tags_[static_cast<std::size_t>(fromIndex)]);
    return true;
}

void LontickerTimerSet::Adopt(Lonticker* timer, const std::string& tag) {
    const int index = Count();
    // Counted from the timer's own signal, so that a switch that bypasses the set counts too.
    QObject::connect(timer, &Lonticker::EnabledChanged, &owner_, [this, index] {
        ++switches_;
        if (switched_) switched_(index);
    });
    QObject::connect(timer, &Lonticker::Timer, &owner_, [this, index] {
        if (onTimer_) onTimer_(index);
    });
    timers_.push_back(timer);
    tags_.push_back(tag);
}

Lonticker* LontickerTimerSet::timer(int index) const {
    return index >= 0 && index < Count() ? timers_[static_cast<std::size_t>(index)] : nullptr;
}

std::string LontickerTimerSet::Tag(int index) const {
    return index >= 0 && index < Count() ? tags_[static_cast<std::size_t>(index)] : std::string{};
}

bool LontickerTimerSet::Enabled(int index) const {
    const auto* element = timer(index);
    return element && element->Enabled();
}

std::optional<std::int64_t> LontickerTimerSet::SecondsLeft(int index) const {
    const auto* element = timer(index);
    if (!element || element->TotalSeconds() <= 0) return std::nullopt;
    return std::max<std::int64_t>(0, element->TotalSeconds() - element->ElapsedSeconds());
}

void LontickerTimerSet::SetEnabled(int index, bool enabled) {
    if (auto* element = timer(index)) element->SetEnabled(enabled);
}

}  // namespace plandrel
