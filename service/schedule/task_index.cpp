#include "service/schedule/task_index.h"

namespace plandrel {

TaskIndex::TaskIndex(const TaskTable& table) : table_(&table), first_(table.size()), next_(table.size(), -1) {
    byName_.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int index = static_cast<int>(i);
        const auto [it, inserted] = byName_.try_emplace(table[i].name, Span{index, index});
        if (!inserted) {
            next_[static_cast<std::size_t>(it->second.last)] = index;
            it->second.last = index;
        }
        first_[i] = it->second.first;
    }
}

const ConfigTask* TaskIndex::Last(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &(*table_)[static_cast<std::size_t>(it->second.last)];
}

const ConfigTask* TaskIndex::First(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &(*table_)[static_cast<std::size_t>(it->second.first)];
}

std::optional<int> TaskIndex::FirstNamed(const std::string& name) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return std::nullopt;
    return it->second.first;
}

}  // namespace plandrel
