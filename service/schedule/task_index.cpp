#include "service/schedule/task_index.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace plandrel {

namespace {

std::size_t SlotOf(std::string_view name, std::size_t mask) { return std::hash<std::string_view>{}(name) & mask; }

}  // namespace

TaskIndex::TaskIndex(const TaskTable& table)
    : table_(&table), first_(table.size()), next_(table.size(), -1), last_(table.size(), -1) {
    // At most half full, so that a miss ends after a probe or two.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(8, table.size() * 2)), -1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string& name = table[i].name;
        std::size_t slot = SlotOf(name, mask);
        while (slots_[slot] != -1 && table[static_cast<std::size_t>(slots_[slot])].name != name) slot = (slot + 1) & mask;
        if (slots_[slot] == -1) {
            slots_[slot] = index;
            first_[i] = index;
        } else {
            const auto head = static_cast<std::size_t>(slots_[slot]);
            next_[static_cast<std::size_t>(last_[head])] = index;
            first_[i] = static_cast<int>(head);
        }
        last_[static_cast<std::size_t>(first_[i])] = index;
    }
}

int TaskIndex::Find(std::string_view name) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(name, mask);; slot = (slot + 1) & mask) {
        const int index = slots_[slot];
        if (index == -1 || (*table_)[static_cast<std::size_t>(index)].name == name) return index;
    }
}

const ConfigTask* TaskIndex::Last(const std::string& name) const {
    const int first = Find(name);
    return first == -1 ? nullptr : &(*table_)[static_cast<std::size_t>(last_[static_cast<std::size_t>(first)])];
}

const ConfigTask* TaskIndex::First(const std::string& name) const {
    const int first = Find(name);
    return first == -1 ? nullptr : &(*table_)[static_cast<std::size_t>(first)];
}

std::optional<int> TaskIndex::FirstNamed(const std::string& name) const {
    const int first = Find(name);
    if (first == -1) return std::nullopt;
    return first;
}

}  // namespace plandrel
