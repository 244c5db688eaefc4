/*
 * Judges one ping status at a time until a remote reboot or shutdown is confirmed or given up. The
 * caller keeps the VerificationState and passes it to each check; the returned step holds only
 * what this check added. A status other than the two compared here adds no sighting but still uses
 * up a check.
 */
#include "service/power/verification_check.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

constexpr int kRemoteReboot = 4;
constexpr int kRemoteShutdown = 5;

}  // namespace

VerificationStep RunVerificationCheck(VerificationState& state, const std::string& taskName,
                                      const std::string& computer, int taskType, const std::string& status) {
    const auto& text = ServiceStrings();
    VerificationStep step;
    ++state.checks;

    if (status == "ip success" && !state.seenOn) {
        step.entries.push_back({computer, status + text.text(ServiceText::ComputerIsOn)});
        state.seenOn = true;
    } else if (status == "ip req timed out" && !state.seenOff) {
        step.entries.push_back({computer, status + text.text(ServiceText::ComputerIsOff)});
        state.seenOff = true;
        // Forgetting the earlier reply makes a reboot wait for a new one: the sequence on, off, on
        // succeeds at the third check, not at the second.
        state.seenOn = false;
    }

    if (taskType == kRemoteReboot && state.seenOn && state.seenOff) {
        step.entries.push_back({computer, text.text(ServiceText::ComputerRebooted), static_cast<int>(ServiceText::ComputerRebooted)});
        step.finished = true;
        step.verdict = OutcomeKind::Success;
    } else if (taskType == kRemoteShutdown && state.seenOff) {
        step.entries.push_back({computer, text.text(ServiceText::ComputerShutDown), static_cast<int>(ServiceText::ComputerShutDown)});
        step.finished = true;
        // The limit is tested after both confirmations, so one that comes at the 15th check still
        // counts as a success.
        step.verdict = OutcomeKind::Success;
    } else if (state.checks >= kVerificationCheckLimit) {
        step.entries.push_back({taskName, text.text(ServiceText::ShutdownNotVerified), static_cast<int>(ServiceText::ShutdownNotVerified)});
        step.finished = true;
        step.verdict = OutcomeKind::Failed;
    }
    return step;
}

}  // namespace plandrel
