#pragma once
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "platform/systemd/service_request_result.h"
#include "platform/systemd/service_status.h"

namespace plandrel {

// The installed service as systemd's manager object on the system bus sees it. Every
// call blocks until systemd answers (the configuration program drives the service from
// its window thread, one command at a time). Start, stop and reload let polkit ask the
// desktop user for the administrator password instead of refusing at once.
class SystemdServiceManager {
public:
    explicit SystemdServiceManager(QDBusConnection bus = QDBusConnection::systemBus());

    ServiceRequestResult StartUnit(const std::string& unit);
    ServiceRequestResult StopUnit(const std::string& unit);
    // daemon-reload: systemd rereads unit files and drop-ins.
    ServiceRequestResult Reload();
    // The unit's own reload (its ExecReload=), for a unit that offers one (CanReload).
    ServiceRequestResult ReloadUnit(const std::string& unit);
    bool CanReload(const std::string& unit);
    // Done when systemd answers on the bus at all.
    ServiceRequestResult Ping();

    // Done when systemd has a unit file for `unit`; UnitMissing otherwise.
    ServiceRequestResult FindUnit(const std::string& unit);

    // "running", "startpend", "stoppend", "stopped", or "" when the unit does not exist
    // or cannot be read.
    std::string StateName(const std::string& unit);
    // The same, telling a missing unit and an unreachable systemd apart from a stopped unit.
    ServiceStatus Status(const std::string& unit);
    // The unit's User=: "LocalSystem" when it has none (the service runs as the
    // manager's own account, root), "" when the unit does not exist or cannot be read.
    std::string AccountName(const std::string& unit);

    const QDBusConnection& bus() const { return bus_; }

private:
    struct UnitObject {
        ServiceRequestResult result;
        QString path;
    };
    UnitObject LoadUnit(const std::string& unit);
    QDBusMessage ReadProperty(const QString& path, const QString& interface, const QString& name);
    ServiceRequestResult CallManager(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
};

}  // namespace plandrel
