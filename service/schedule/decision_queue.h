#pragma once
// The plan's queue: for each task the local second (LocalSecond) at which its evaluation
// can next act, or none. Setting a task's second is O(log n) and leaves the old entry
// behind to be dropped when it comes up, so a run or a switch costs the same with one task
// or a hundred thousand.

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

namespace plandrel {

class DecisionQueue {
public:
    void Resize(std::size_t tasks);
    void Set(int index, std::optional<std::int64_t> second);
    std::optional<std::int64_t> At(int index) const;
    // The earliest second of any task.
    std::optional<std::int64_t> Earliest();
    // Takes every task due at or before `second` out of the queue (each then has none).
    std::vector<int> TakeDue(std::int64_t second);

private:
    struct Entry {
        std::int64_t second;
        int index;
        bool operator>(const Entry& other) const {
            return second != other.second ? second > other.second : index > other.index;
        }
    };
    static constexpr std::int64_t kNone = INT64_MAX;
    void DropStale();

    std::vector<std::int64_t> due_;  // per task: its current second, kNone for none
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
};

}  // namespace plandrel
