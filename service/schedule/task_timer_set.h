#pragma once
// The indexed set TaskTimer: element i is the long-interval timer of task i, tagged with
// the task's name. TaskScheduler arms and switches the elements; when one reaches its
// interval the set calls the handler given at construction with the element's index.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/schedule.h"

namespace plandrel {

class TaskTimerSet {
public:
    using TimerHandler = std::function<void(int index)>;
    virtual ~TaskTimerSet() = default;

    virtual int Count() const = 0;
    // Creates element `index` (the next one) with its tag and interval, disabled.
    virtual bool Add(const std::string& tag, const TimerInterval& interval) = 0;
    // Creates element `index` (the next one) from element `fromIndex` of `from`, a set of the
    // same kind whose element has the same tag and interval: it goes on counting as it was,
    // on or off, and `from` no longer has it. False when it cannot be taken over.
    virtual bool Take(TaskTimerSet& from, int fromIndex) {
        (void)from;
        (void)fromIndex;
        return false;
    }
    // Room for `count` elements in all, ahead of as many Add and Take calls; only a hint.
    virtual void Reserve(int count) { (void)count; }
    virtual std::string Tag(int index) const = 0;
    virtual bool Enabled(int index) const = 0;
    virtual void SetEnabled(int index, bool enabled) = 0;
    // How often any element has been switched on or off, by whatever means, since the set
    // was made.
    virtual std::uint64_t Switches() const = 0;
    // Seconds an element still has to count before it reaches its interval (it counts
    // only while enabled); nothing when the set cannot tell.
    virtual std::optional<std::int64_t> SecondsLeft(int index) const {
        (void)index;
        return std::nullopt;
    }
    // Called with the element's index after every such switch (one listener).
    virtual void OnSwitch(std::function<void(int index)> listener) = 0;
};

}  // namespace plandrel
