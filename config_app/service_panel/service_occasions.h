#pragma once
#include <deque>
#include <functional>

namespace plandrel {

// The service panel's dealings with systemd (a look at the state, a start, a stop, the
// step after a save), one at a time in the order they came. Each asks its questions
// without waiting and says when it is over; only then does the next one begin. So the
// panel never shows an answer older than one it already showed: a look asked for during
// a start is taken after the start, and a click while an answer is pending acts on the
// state as it is once that answer has been shown.
class ServiceOccasions {
public:
    // Called once by an occasion when it is over (from one of its answers, never at once).
    using Over = std::function<void()>;
    using Occasion = std::function<void(const Over& over)>;

    // Begins `occasion` now when no other is under way, else after those before it.
    void add(Occasion occasion);
    bool underWay() const { return underWay_; }

private:
    void beginNext();

    std::deque<Occasion> waiting_;
    bool underWay_ = false;
};

}  // namespace plandrel
