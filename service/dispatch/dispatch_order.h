#pragma once
// Outcomes in the order of the dispatches. A start whose result comes later (the spawn
// helper's) takes a place; what the dispatches after it do waits behind that place until
// its result is in, so the log shows every dispatch where it happened, whichever finished
// first. With nothing waiting, a step runs at once.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace plandrel {

class DispatchOrder {
public:
    using Step = std::function<void()>;
    using Place = std::uint64_t;

    // A place for a step that comes later.
    Place Reserve();
    // The step of `place`: runs it, and what waited behind it, once every place before is done.
    void Fill(Place place, Step step);
    // A step with nothing of its own to wait for.
    void Run(Step step) { Fill(Reserve(), std::move(step)); }
    bool Waiting() const { return !places_.empty(); }

private:
    std::deque<std::optional<Step>> places_;
    Place first_ = 0;  // the place at places_.front()
    bool running_ = false;
};

}  // namespace plandrel
