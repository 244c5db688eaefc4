#pragma once
// TaskTimer made of Lonticker timers, each set up directly: tag, interval, disabled. The
// set owns its timers; they stop with it.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "service/schedule/task_timer_set.h"

namespace plandrel {

class Lonticker;

class LontickerTimerSet final : public TaskTimerSet {
public:
    // Makes one timer with the given parent; unset: a Lonticker on the thread's own ticks.
    // Tests pass a maker on a manual tick hub.
    using Maker = std::function<Lonticker*(QObject* parent)>;

    explicit LontickerTimerSet(TimerHandler onTimer, Maker maker = {});
    ~LontickerTimerSet() override;

    int Count() const override { return static_cast<int>(timers_.size()); }
    bool Add(const std::string& tag, const TimerInterval& interval) override;
    bool Take(TaskTimerSet& from, int fromIndex) override;
    std::string Tag(int index) const override;
    bool Enabled(int index) const override;
    void SetEnabled(int index, bool enabled) override;
    std::uint64_t Switches() const override { return switches_; }
    std::optional<std::int64_t> SecondsLeft(int index) const override;
    void OnSwitch(std::function<void(int index)> listener) override { switched_ = std::move(listener); }

    Lonticker* timer(int index) const;

private:
    // Makes `timer` element `index` of this set.
    void Adopt(Lonticker* timer, const std::string& tag);

    TimerHandler onTimer_;
    Maker maker_;
    QObject owner_;
    std::vector<Lonticker*> timers_;
    std::vector<std::string> tags_;  // the tags as the scheduler set them, without a round trip through Qt
    std::uint64_t switches_ = 0;
    std::function<void(int index)> switched_;
};

}  // namespace plandrel
