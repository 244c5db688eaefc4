#pragma once
// The task table by name, built once when the table is loaded: the first and the last
// record of each name (exact case), and from each task the next one of the same name. The
// dispatcher's lookups take the last one, the log mail's address the first, as walking the
// table would; switching timers by name follows the chain.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_model.h"

namespace plandrel {

class TaskIndex {
public:
    TaskIndex() = default;
    // `table` must outlive the index and keep its records in place.
    explicit TaskIndex(const TaskTable& table);

    const ConfigTask* Last(const std::string& name) const;
    const ConfigTask* First(const std::string& name) const;

    // The index of the first task named `name`.
    std::optional<int> FirstNamed(const std::string& name) const;
    // The first task with the name of task `index` (it stands for the name), and the next
    // one after `index` with that name, -1 after the last.
    int FirstOf(int index) const { return first_[static_cast<std::size_t>(index)]; }
    int NextOf(int index) const { return next_[static_cast<std::size_t>(index)]; }

private:
    // The first task of `name`, -1 for none.
    int Find(std::string_view name) const;

    const TaskTable* table_ = nullptr;
    // An open-addressed hash of the names, by the first task of each: the names stay in
    // the table, so a name costs a few bytes here rather than a copy and a node.
    std::vector<int> slots_;
    std::vector<int> first_;
    std::vector<int> next_;
    std::vector<int> last_;  // at the first task of a name: the last one of it
};

}  // namespace plandrel
