/*
 * Builds the journal record of one run outcome as a list of strings and leaves sending it to the
 * caller. Six fields are in every record; the exit status and the signal follow only when the
 * outcome has them.
 */
#include "service/results/outcome_journal.h"

#include <syslog.h>

#include <cstdio>

#include "common/string_table.h"
#include "platform/process/child_exit.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

int PriorityOf(OutcomeKind kind) {
    if (IsFailure(kind)) return LOG_ERR;
    if (kind == OutcomeKind::Skipped) return LOG_WARNING;
    return LOG_INFO;
}

}  // namespace

std::string OutcomeMessageId(int number) {
    // Eight digits and the closing null. With the 24 digits of the base this gives the 32
    // hexadecimal digits of a journal message id; a negative number wraps, so -1 becomes ffffffff.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(number));
    return std::string(kOutcomeMessageIdBase) + digits;
}

std::vector<std::string> OutcomeJournalFields(const TaskOutcome& outcome) {
    // A program that ended well has no entry of its own; its record says so.
    std::string text = outcome.text;
    int number = outcome.messageId;
    if (text.empty() && outcome.kind == OutcomeKind::Success) {
        text = ServiceStrings().text(ServiceText::TaskEndedWell);
        // Changes together with the text, so that MESSAGE_ID and MESSAGE speak of the same
        // message.
        number = static_cast<int>(ServiceText::TaskEndedWell);
    }
    std::vector<std::string> fields{
        "MESSAGE=" + outcome.source() + ": " + text,
        "MESSAGE_ID=" + OutcomeMessageId(number),
        "PRIORITY=" + std::to_string(PriorityOf(outcome.kind)),
        "SYSLOG_IDENTIFIER=zorbex",
        "PLANDREL_TASK=" + outcome.task,
        "PLANDREL_RESULT=" + std::string(OutcomeWord(outcome.kind)),
    };
    if (outcome.exitStatus) fields.push_back("PLANDREL_EXIT_STATUS=" + std::to_string(*outcome.exitStatus));
    if (outcome.kind == OutcomeKind::Signal && outcome.signal) fields.push_back("PLANDREL_SIGNAL=" + SignalName(*outcome.signal));
    return fields;
}

}  // namespace plandrel
