#include "platform/systemd/systemd_service_manager.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "platform/systemd/service_state_name.h"
#include "platform/systemd/systemd_bus_names.h"

namespace plandrel {

namespace {

using namespace systemd_bus;

// Queries answer at once; requests may wait for the user to answer polkit's prompt.
constexpr int kQueryTimeoutMs = 10'000;
constexpr int kRequestTimeoutMs = 120'000;

QDBusError ErrorOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return QDBusError(reply);
    return {};
}

QString PropertyText(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(QDBusConnection bus) : bus_(std::move(bus)) {}

ServiceRequestResult SystemdServiceManager::CallManager(const QString& method,
                                                        const QVariantList& arguments) {
    if (!bus_.isConnected()) return ServiceRequestResult::noBus(bus_.lastError());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
    call.setArguments(arguments);
    call.setInteractiveAuthorizationAllowed(true);
    return ServiceRequestResult::fromError(ErrorOf(bus_.call(call, QDBus::Block, kRequestTimeoutMs)));
}

ServiceRequestResult SystemdServiceManager::StartUnit(const std::string& unit) {
    return CallManager(QStringLiteral("StartUnit"), {QString::fromStdString(unit), QStringLiteral("replace")});
}

ServiceRequestResult SystemdServiceManager::StopUnit(const std::string& unit) {
    return CallManager(QStringLiteral("StopUnit"), {QString::fromStdString(unit), QStringLiteral("replace")});
}

ServiceRequestResult SystemdServiceManager::Reload() { return CallManager(QStringLiteral("Reload"), {}); }

ServiceRequestResult SystemdServiceManager::ReloadUnit(const std::string& unit) {
    return CallManager(QStringLiteral("ReloadUnit"), {QString::fromStdString(unit), QStringLiteral("replace")});
}

bool SystemdServiceManager::CanReload(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    if (!object.result.ok()) return false;
    const QDBusMessage reply = ReadProperty(object.path, kUnitInterface, QStringLiteral("CanReload"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

ServiceRequestResult SystemdServiceManager::Ping() {
    if (!bus_.isConnected()) return ServiceRequestResult::noBus(bus_.lastError());
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    return ServiceRequestResult::fromError(ErrorOf(bus_.call(call, QDBus::Block, kQueryTimeoutMs)));
}

SystemdServiceManager::UnitObject SystemdServiceManager::LoadUnit(const std::string& unit) {
    if (!bus_.isConnected()) return {ServiceRequestResult::noBus(bus_.lastError()), {}};
    // LoadUnit, unlike GetUnit, also finds an installed unit that systemd has not kept
    // in memory because nothing referred to it; for a name without a unit file it still
    // answers, with LoadState "not-found".
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("LoadUnit"));
    call.setArguments({QString::fromStdString(unit)});
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {ServiceRequestResult::fromError(ErrorOf(reply)), {}};

    UnitObject object;
    object.path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    const QDBusMessage loadState = ReadProperty(object.path, kUnitInterface, QStringLiteral("LoadState"));
    if (loadState.type() == QDBusMessage::ErrorMessage) {
        object.result = ServiceRequestResult::fromError(QDBusError(loadState));
    } else if (PropertyText(loadState) == QLatin1String("not-found")) {
        object.result.outcome = ServiceRequestOutcome::UnitMissing;
        object.result.errorText = "Unit " + unit + " not found.";
    }
    return object;
}

ServiceRequestResult SystemdServiceManager::FindUnit(const std::string& unit) { return LoadUnit(unit).result; }

QDBusMessage SystemdServiceManager::ReadProperty(const QString& path, const QString& interface,
                                                 const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    call.setArguments({interface, name});
    return bus_.call(call, QDBus::Block, kQueryTimeoutMs);
}

std::string SystemdServiceManager::StateName(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    if (!object.result.ok()) return {};
    const QDBusMessage reply = ReadProperty(object.path, kUnitInterface, QStringLiteral("ActiveState"));
    return ServiceStateName(PropertyText(reply).toStdString());
}

ServiceStatus SystemdServiceManager::Status(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    switch (object.result.outcome) {
        case ServiceRequestOutcome::Done: break;
        case ServiceRequestOutcome::UnitMissing: return {ServiceStatus::Kind::NotInstalled, {}, {}};
        // systemd refusing even to look is as good as no systemd for the panel.
        default: return {ServiceStatus::Kind::Unreachable, {}, object.result.errorText};
    }
    const QDBusMessage reply = ReadProperty(object.path, kUnitInterface, QStringLiteral("ActiveState"));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {ServiceStatus::Kind::Unreachable, {}, GetErrorText(QDBusError(reply))};
    std::string name = ServiceStateName(PropertyText(reply).toStdString());
    const auto kind = name == "running" ? ServiceStatus::Kind::Running : ServiceStatus::Kind::Stopped;
    return {kind, std::move(name), {}};
}

std::string SystemdServiceManager::AccountName(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    if (!object.result.ok()) return {};
    const QDBusMessage reply = ReadProperty(object.path, kServiceInterface, QStringLiteral("User"));
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    const QString user = PropertyText(reply);
    return user.isEmpty() ? std::string("LocalSystem") : user.toStdString();
}

}  // namespace plandrel
