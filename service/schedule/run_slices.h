#pragma once
// Starts in slices: however many tasks fall due at once, the service's thread starts them
// only while the current turn of the event loop has time left (kSliceBudget), and the
// rest in later turns, so that the loop answers the control socket, takes a stop and
// delivers the next tick in between. Starts that fell due in the same second keep the
// order they fell due in (index order); those of a later second go before them, so that a
// short interval keeps its cadence through a burst of others, which are late already. A
// task that falls due while one of its starts still waits is started once: the waiting
// start is the same run. A single start, when nothing waits, happens at once.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

namespace plandrel {

class RunSlices final : public QObject {
public:
    using Start = std::function<void(const std::string& name)>;
    static constexpr std::chrono::milliseconds kSliceBudget{20};

    using Instant = std::chrono::steady_clock::time_point;
    using SteadyClock = std::function<Instant()>;

    // Unset `now`: the steady clock (tests hand in one their starts move on).
    explicit RunSlices(Start start, std::chrono::milliseconds budget = kSliceBudget, SteadyClock now = {},
                       QObject* parent = nullptr);

    // Starts `name` now, or after those already waiting once this turn's time is used up.
    void Run(const std::string& name);
    // Drops every waiting start (the service stops).
    void Clear();
    std::size_t Waiting() const { return waitingNames_.size(); }

private:
    // Whether this turn of the loop still has time for a start; the first ask of a turn
    // marks its beginning.
    bool TimeLeft();
    void Drain();
    void PostDrain();

    Start start_;
    std::chrono::milliseconds budget_;
    SteadyClock now_;
    // By the second they fell due in, each in the order it fell due.
    std::map<std::int64_t, std::deque<std::string>> waiting_;
    std::unordered_set<std::string> waitingNames_;
    std::optional<Instant> turnBegan_;
    bool drainPosted_ = false;
};

}  // namespace plandrel
