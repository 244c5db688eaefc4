/*
 * Fills in what every outcome has in common; callers such as ProgramRuns add the start time, pid
 * and exit status or signal afterwards.
 */
#include "service/results/run_outcome.h"

#include "common/string_table.h"

namespace plandrel {

TaskOutcome OutcomeOf(const ServiceContext& context, const std::string& task, OutcomeKind kind, ServiceText text) {
    return OutcomeWithText(context, task, kind, ServiceStrings().text(text), static_cast<int>(text));
}

TaskOutcome OutcomeWithText(const ServiceContext& context, const std::string& task, OutcomeKind kind, std::string text,
                            int messageId) {
    TaskOutcome outcome;
    outcome.task = task;
    outcome.kind = kind;
    // The moment the outcome is made; when the run began is kept apart, in startedAt.
    outcome.at = context.clock.WallTime();
    outcome.text = std::move(text);
    outcome.messageId = messageId;
    return outcome;
}

}  // namespace plandrel
