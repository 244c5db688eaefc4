/*
 * Translates a D-Bus error into an outcome and a text to show. The checks run from an unreachable
 * manager through a missing unit to a plain refusal, which takes whatever the first two did not
 * recognise.
 */
#include "platform/systemd/service_request_result.h"

#include <QDBusError>
#include <QString>
#include <array>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {

namespace {

// Errors that mean "nobody to ask" rather than "asked and refused".
bool IsUnreachable(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::Disconnected:
        case QDBusError::NoServer:
        case QDBusError::ServiceUnknown:
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            return true;
        default:
            break;
    }
    // Qt has no error type of its own for these, so they can be told apart only by name.
    static constexpr std::array kUnreachableNames = {
        "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.Spawn.ServiceNotFound",
        "org.freedesktop.DBus.Error.Spawn.ExecFailed",
    };
    for (const char* name : kUnreachableNames)
        if (error.name() == QLatin1String(name)) return true;
    return false;
}

// A unit that systemd found but could not load counts as missing too.
bool IsUnitMissing(const QDBusError& error) {
    return error.name() == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") ||
           error.name() == QLatin1String("org.freedesktop.systemd1.LoadFailed");
}

}  // namespace

std::string GetErrorText(const QDBusError& error) {
    // An error without a message still gets a text, so a failure is not shown blank.
    if (!error.isValid() || error.message().isEmpty()) return SharedStrings().text(SharedText::NoErrorText);
    return error.message().toStdString();
}

ServiceRequestResult ServiceRequestResult::fromError(const QDBusError& error) {
    // An invalid QDBusError means that no error was set, which is success.
    if (!error.isValid()) return done();
    ServiceRequestResult result;
    result.errorText = GetErrorText(error);
    // For example, "org.freedesktop.DBus.Error.AccessDenied" matches neither test and becomes
    // Refused, while "org.freedesktop.systemd1.NoSuchUnit" becomes UnitMissing.
    if (IsUnreachable(error))
        result.outcome = ServiceRequestOutcome::ManagerUnreachable;
    else if (IsUnitMissing(error))
        result.outcome = ServiceRequestOutcome::UnitMissing;
    else
        result.outcome = ServiceRequestOutcome::Refused;
    return result;
}

// Without a connection there is nobody to ask, so the outcome is fixed whatever the error says;
// fromError would turn an invalid error into success.
ServiceRequestResult ServiceRequestResult::noBus(const QDBusError& connectionError) {
    return {ServiceRequestOutcome::ManagerUnreachable, GetErrorText(connectionError)};
}

}  // namespace plandrel
