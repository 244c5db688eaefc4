#pragma once
// The task table by name, built once when the table is loaded: the first and the last
// record of each name (exact case). The dispatcher's lookups take the last one, the log
// mail's address the first, as walking the table would.

#include <string>
#include <unordered_map>

#include "common/config_model.h"

namespace plandrel {

class TaskIndex {
public:
    TaskIndex() = default;
    // `table` must outlive the index and keep its records in place.
    explicit TaskIndex(const TaskTable& table);

    const ConfigTask* Last(const std::string& name) const;
    const ConfigTask* First(const std::string& name) const;

private:
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    const TaskTable* table_ = nullptr;
    std::unordered_map<std::string, Span> byName_;
};

}  // namespace plandrel
