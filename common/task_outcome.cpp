/*
 * Turns outcome kinds into their fixed words and back. The way back searches kAllOutcomeKinds
 * through OutcomeWord, so a new kind needs both a case here and a place in that array.
 */
#include "common/task_outcome.h"

namespace plandrel {

std::string_view OutcomeWord(OutcomeKind kind) {
    switch (kind) {
    case OutcomeKind::Started: return "started";
    case OutcomeKind::Success: return "success";
    case OutcomeKind::Failed: return "failed";
    case OutcomeKind::Signal: return "signal";
    case OutcomeKind::StartFailed: return "start_failed";
    case OutcomeKind::Skipped: return "skipped";
    case OutcomeKind::CaughtUp: return "caught_up";
    }
    return "start_failed";
}

std::optional<OutcomeKind> OutcomeFromWord(std::string_view word) {
    for (const OutcomeKind kind : kAllOutcomeKinds)
        if (OutcomeWord(kind) == word) return kind;
    // The comparison is exact, including case.
    return std::nullopt;
}

}  // namespace plandrel
