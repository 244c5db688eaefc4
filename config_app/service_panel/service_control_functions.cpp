/*
 * Turns a plain service name into a unit name, passes the request or query to the systemd manager
 * and reports what failed. Start and stop results meet in Answered whether the call returned them
 * directly or they arrived later through StartAnswered and StopAnswered, so the user sees the same
 * message either way.
 */
#include "config_app/service_panel/service_control_functions.h"

#include "common/string_table.h"
#include "config_app/widgets/user_dialogs.h"
#include "platform/journal/app_event_log.h"
#include "platform/systemd/systemd_service_manager.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// The configuration program's entries carry no event ids of their own; the text is
// systemd's reason.
constexpr int kServiceManagerEventId = 0;

// Picks the outcomes that also go to the event log; any other failure gets only the message box.
bool CannotReach(const ServiceRequestResult& result) {
    return result.outcome == ServiceRequestOutcome::ManagerUnreachable ||
           result.outcome == ServiceRequestOutcome::UnitMissing;
}

// "Start failed" with the reason "access denied" becomes "Start failed: access denied"; an empty
// reason still leaves the colon and space.
QString WithReason(const QString& message, const std::string& reason) {
    return message + QStringLiteral(": ") + QString::fromStdString(reason);
}

}  // namespace

ServiceControlFunctions::ServiceControlFunctions(SystemdServiceManager& manager, AppEventLog& eventLog,
                                                 UserDialogs& dialogs, QWidget* owner)
    : manager_(manager), eventLog_(eventLog), dialogs_(dialogs), owner_(owner) {}

bool ServiceControlFunctions::StartServiceByName(const std::string& name) {
    return StartAnswered(manager_.StartUnit(UnitName(name)));
}

bool ServiceControlFunctions::StopServiceByName(const std::string& name) {
    return StopAnswered(manager_.StopUnit(UnitName(name)));
}

bool ServiceControlFunctions::StartAnswered(const ServiceRequestResult& result) {
    return Answered(result, ConfigText::ServiceStartFailed);
}

bool ServiceControlFunctions::StopAnswered(const ServiceRequestResult& result) {
    return Answered(result, ConfigText::ServiceStopFailed);
}

// The log entry takes the bare error text, while the box puts it after the text that failed
// selects.
bool ServiceControlFunctions::Answered(const ServiceRequestResult& result, ConfigText failed) {
    if (result.ok()) return true;
    // A request that cannot happen is said, whatever the cause: a silent button looks broken.
    if (CannotReach(result)) eventLog_.LogEvent(EventError, kServiceManagerEventId, result.errorText);
    dialogs_.message(owner_, WithReason(ConfigStrings().qtext(failed), result.errorText), MsgIcon::Information,
                     MsgButtons::Ok);
    return false;
}

std::string ServiceControlFunctions::GetServiceState(const std::string& name) {
    return manager_.StateName(UnitName(name));
}

std::string ServiceControlFunctions::GetServiceAccount(const std::string& name) {
    return manager_.AccountName(UnitName(name));
}

// An unreadable account comes back as an empty string and so counts as not LocalSystem.
bool ServiceControlFunctions::IsServiceOnLocalSystem() { return GetServiceAccount(ServiceName) == "LocalSystem"; }

}  // namespace plandrel
