/*
 * Maps each task name to the positions of its first and last record; both lookups return a pointer
 * into the caller's table, or null for an unknown name.
 */
#include "service/schedule/task_index.h"

namespace plandrel {

TaskIndex::TaskIndex(const TaskTable& table) : table_(&table) {
    byName_.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Names A, B, A give A {0, 2} and B {1, 1}.
        const auto [it, inserted] = byName_.try_emplace(table[i].name, Span{i, i});
        if (!inserted) it->second.last = i;
    }
}

const ConfigTask* TaskIndex::Last(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &(*table_)[it->second.last];
}

const ConfigTask* TaskIndex::First(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &(*table_)[it->second.first];
}

}  // namespace plandrel
