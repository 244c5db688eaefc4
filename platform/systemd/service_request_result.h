#pragma once
#include <string>

class QDBusError;

namespace plandrel {

// How a request to systemd ended. The callers react differently: an unreachable
// manager or a missing unit is written to the event log, a refusal is shown.
enum class ServiceRequestOutcome {
    NoAnswer,            // not asked yet, or no answer came: never a success
    Done,
    ManagerUnreachable,  // no system bus, or systemd does not answer on it
    UnitMissing,         // the unit is not installed
    Refused,             // systemd (or polkit) said no; errorText says why
};

// A result made without an answer is NoAnswer, a failure; only done() and fromError() of a
// message that is no error say Done.
struct ServiceRequestResult {
    ServiceRequestOutcome outcome = ServiceRequestOutcome::NoAnswer;
    std::string errorText;

    bool ok() const { return outcome == ServiceRequestOutcome::Done; }
    static ServiceRequestResult done() { return {ServiceRequestOutcome::Done, {}}; }
    static ServiceRequestResult fromError(const QDBusError& error);
    // No bus to talk on at all: whatever the connection's error, nobody can be asked.
    static ServiceRequestResult noBus(const QDBusError& connectionError);
};

// The message of a D-Bus error as the user sees it; the shared table's NoErrorText when
// there is no error or it carries no message.
std::string GetErrorText(const QDBusError& error);

}  // namespace plandrel
