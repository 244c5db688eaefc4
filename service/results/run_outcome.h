#pragma once
// Run outcomes as the service's parts make them: the kind, the moment from the context's
// clock, and the entry's text with its number in the service's string table.

#include <string>

#include "common/task_outcome.h"
#include "resources/service_text.h"
#include "service/context/service_context.h"

namespace plandrel {

// The outcome whose entry is the service's text `text`.
TaskOutcome OutcomeOf(const ServiceContext& context, const std::string& task, OutcomeKind kind, ServiceText text);
// The outcome whose entry is `text` as it stands (`messageId` 0: the system's own words).
TaskOutcome OutcomeWithText(const ServiceContext& context, const std::string& task, OutcomeKind kind, std::string text,
                            int messageId = 0);

}  // namespace plandrel
