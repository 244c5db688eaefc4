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
    virtual std::string Tag(int index) const = 0;
    virtual bool Enabled(int index) const = 0;
    virtual void SetEnabled(int index, bool enabled) = 0;
    // How often any element has been switched on or off, by whatever means, since the set
    // was made.
    virtual std::uint64_t Switches() const = 0;
    // Seconds until an enabled element next reaches its interval; nothing when it is
    // disabled or the set cannot tell.
    virtual std::optional<std::int64_t> SecondsLeft(int index) const {
        (void)index;
        return std::nullopt;
    }
    // Called after every such switch (one listener).
    virtual void OnSwitch(std::function<void()> listener) = 0;
};

}  // namespace plandrel
