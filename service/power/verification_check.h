#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/task_outcome.h"

namespace plandrel {

// What one pending verification of a remote reboot or shutdown has seen so far.
struct VerificationState {
    std::int16_t checks = 0;
    bool seenOn = false;   // a reply since the last silence
    bool seenOff = false;  // the target has been silent
};

struct VerificationEntry {
    std::string source;
    std::string message;
    int messageId = 0;  // the string table number of the message's text
};

struct VerificationStep {
    std::vector<VerificationEntry> entries;  // for log.xml, in order
    bool finished = false;                   // confirmed, or given up after 15 checks
    // Once finished, the last entry is the verdict: Success confirmed, Failed given up.
    std::optional<OutcomeKind> verdict;
};

inline constexpr int kVerificationCheckLimit = 15;

// One check: counts it and turns the ping's status text into log entries (the computer as
// source for what it saw and for the confirmation, the task's name for giving up).
// `taskType` 4 is confirmed by a reply after a silence, 5 by the first silence.
VerificationStep RunVerificationCheck(VerificationState& state, const std::string& taskName,
                                      const std::string& computer, int taskType, const std::string& status);

}  // namespace plandrel
