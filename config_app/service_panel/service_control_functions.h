#pragma once
#include <string>

#include "resources/config_text.h"

class QWidget;

namespace plandrel {

class AppEventLog;
class SystemdServiceManager;
class UserDialogs;
struct ServiceRequestResult;

// The installed scheduler service, by the name it registers under.
inline const std::string ServiceName = "zorbex";

// The configuration program's service operations, each reporting its failures the
// way the window expects: a start or stop that fails shows why (systemd's or the bus's
// error text after ": "); systemd not reachable or no such service is also written to
// the application event log. Services are named as the program knows them ("zorbex");
// systemd's unit is that name with ".service".
class ServiceControlFunctions {
public:
    ServiceControlFunctions(SystemdServiceManager& manager, AppEventLog& eventLog, UserDialogs& dialogs,
                            QWidget* owner);

    bool StartServiceByName(const std::string& name);
    bool StopServiceByName(const std::string& name);
    // The answers to start and stop requests made without waiting, reported as
    // StartServiceByName and StopServiceByName report them; true when systemd took the request.
    bool StartAnswered(const ServiceRequestResult& result);
    bool StopAnswered(const ServiceRequestResult& result);
    // "running", "startpend", "stoppend", "stopped"; "" when unknown or unreadable.
    std::string GetServiceState(const std::string& name);
    // "LocalSystem" for the built-in account, else the account; "" when unreadable.
    std::string GetServiceAccount(const std::string& name);
    // GetServiceAccount(ServiceName) is exactly "LocalSystem".
    bool IsServiceOnLocalSystem();

    SystemdServiceManager& manager() const { return manager_; }
    UserDialogs& dialogs() const { return dialogs_; }
    AppEventLog& eventLog() const { return eventLog_; }
    QWidget* owner() const { return owner_; }

    static std::string UnitName(const std::string& name) { return name + ".service"; }

private:
    bool Answered(const ServiceRequestResult& result, ConfigText failed);

    SystemdServiceManager& manager_;
    AppEventLog& eventLog_;
    UserDialogs& dialogs_;
    QWidget* owner_;
};

}  // namespace plandrel
