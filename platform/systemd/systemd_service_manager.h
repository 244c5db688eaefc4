#pragma once
#include <functional>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "platform/systemd/service_request_result.h"
#include "platform/systemd/service_status.h"

class QObject;

namespace plandrel {

// One look at a unit: how it stands and whether it offers a reload of its own.
struct UnitSnapshot {
    ServiceStatus status;
    bool canReload = false;
};

// The installed service as systemd's manager object on the system bus sees it. The plain
// calls block until systemd answers; the Request calls return at once and hand the answer
// to a callback on the thread of `context` (never after `context` is gone), so a window
// stays responsive while systemd or polkit take their time. Start, stop and reload let
// polkit ask the desktop user for the administrator password instead of refusing at once.
class SystemdServiceManager {
public:
    explicit SystemdServiceManager(QDBusConnection bus = QDBusConnection::systemBus());

    ServiceRequestResult StartUnit(const std::string& unit);
    ServiceRequestResult StopUnit(const std::string& unit);
    // daemon-reload: systemd rereads unit files and drop-ins.
    ServiceRequestResult Reload();
    // Done when systemd answers on the bus at all.
    ServiceRequestResult Ping();

    // Done when systemd has a unit file for `unit`; UnitMissing otherwise.
    ServiceRequestResult FindUnit(const std::string& unit);

    // "running", "startpend", "stoppend", "stopped", or "" when the unit does not exist
    // or cannot be read.
    std::string StateName(const std::string& unit);
    // The same, telling a missing unit and an unreachable systemd apart from a stopped unit.
    ServiceStatus Status(const std::string& unit);
    // Status and CanReload from two bus calls (LoadUnit and the unit's properties).
    void RequestSnapshot(const std::string& unit, QObject* context, std::function<void(const UnitSnapshot&)> done);
    // StartUnit, StopUnit, or the unit's own reload (its ExecReload=, for a unit whose
    // snapshot says canReload): "StartUnit", "StopUnit", "ReloadUnit".
    void RequestUnitJob(const QString& method, const std::string& unit, QObject* context,
                        std::function<void(const ServiceRequestResult&)> done);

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
    UnitSnapshot Snapshot(const std::string& unit);
    static QDBusMessage LoadUnitCall(const std::string& unit);
    static QDBusMessage ManagerRequest(const QString& method, const QVariantList& arguments);
    static QVariantList JobArguments(const std::string& unit) {
        return {QString::fromStdString(unit), QStringLiteral("replace")};
    }
    QDBusMessage ReadProperty(const QString& path, const QString& interface, const QString& name);
    ServiceRequestResult CallManager(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
};

}  // namespace plandrel
