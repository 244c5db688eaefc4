#include "service/metrics/outcome_tally.h"

#include <algorithm>
#include <iterator>

#include "common/shown_name.h"

namespace plandrel {

void OutcomeTally::Note(const TaskOutcome& outcome) {
    TaskTally& tally = tasks_[ShownName(outcome.task)];
    const auto* kind = std::find(std::begin(kAllOutcomeKinds), std::end(kAllOutcomeKinds), outcome.kind);
    ++tally.runs[static_cast<std::size_t>(kind - std::begin(kAllOutcomeKinds))];
    // Only a program has an exit; the outcomes of the other kinds carry none.
    if (outcome.kind == OutcomeKind::Signal && outcome.signal) tally.lastExitStatus = -*outcome.signal;
    else if (outcome.exitStatus) tally.lastExitStatus = *outcome.exitStatus;
}

const TaskTally* OutcomeTally::Find(const std::string& task) const {
    const auto found = tasks_.find(task);
    return found == tasks_.end() ? nullptr : &found->second;
}

}  // namespace plandrel
