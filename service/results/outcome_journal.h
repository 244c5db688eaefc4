#pragma once
// The journal record of a run outcome, as administrators filter it: PLANDREL_TASK, the
// outcome word as PLANDREL_RESULT, PLANDREL_EXIT_STATUS or PLANDREL_SIGNAL where they
// apply, a MESSAGE_ID that stands for the message's number, and a priority by meaning
// (err for a failure, warning for a skip, info otherwise). The message is the entry's
// text with its line breaks and without a time stamp of its own.

#include <string>
#include <vector>

#include "common/task_outcome.h"

namespace plandrel {

// The fixed id of message number `number`: kOutcomeMessageIdBase followed by the number in
// eight hexadecimal digits.
inline constexpr const char* kOutcomeMessageIdBase = "8f3b6c1e2d7a4f5c9e0b1a2d";
std::string OutcomeMessageId(int number);

// Every field of the record, "NAME=value".
std::vector<std::string> OutcomeJournalFields(const TaskOutcome& outcome);

}  // namespace plandrel
