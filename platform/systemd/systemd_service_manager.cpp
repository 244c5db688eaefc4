/*
 * Turns questions and orders about a unit into D-Bus messages to systemd and the replies into
 * results, state names and snapshots. A question about a unit takes two stages: LoadUnit yields
 * the unit's object path, and the properties are then read from the object at that path. Start,
 * stop and reload go to the manager object by unit name instead. The blocking and the callback
 * variants share the message builders and reply readers, so both judge a reply alike. bus_ is the
 * only state, and its connection is checked before a request is sent.
 */
#include "platform/systemd/systemd_service_manager.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "platform/systemd/service_state_name.h"
#include "platform/systemd/systemd_bus_names.h"

namespace plandrel {

namespace {

using namespace systemd_bus;

// Queries answer at once; requests may wait for the user to answer polkit's prompt.
constexpr int kQueryTimeoutMs = 10'000;
// Two minutes; a password prompt left open longer ends the request with a timeout error, even if
// the user answers it afterwards.
constexpr int kRequestTimeoutMs = 120'000;

// A default QDBusError is not valid, which stands for "no error", so an ordinary reply can be
// passed on to fromError() and comes out as Done.
QDBusError ErrorOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return QDBusError(reply);
    return {};
}

// Properties.Get wraps the value in a D-Bus variant, hence the two steps to unpack it. An error
// reply also gives an empty text, so a caller that must tell it from an empty property checks the
// reply's type first.
QString PropertyText(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// Addressed to the unit's own object path, not the manager's. Get takes the interface and the
// property name, GetAll the interface alone.
QDBusMessage PropertiesCall(const QString& path, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, method);
    call.setArguments(arguments);
    return call;
}

// What the panel may say when the unit could not be looked at: a missing unit is not
// installed; anything else, systemd refusing even to look included, is as good as no systemd.
ServiceStatus StatusOfFailure(const ServiceRequestResult& result) {
    // Only UnitMissing is singled out, so a reply that carried neither an error nor the expected
    // value also ends as Unreachable, never as a stopped unit.
    if (result.outcome == ServiceRequestOutcome::UnitMissing) return {ServiceStatus::Kind::NotInstalled, {}, {}};
    return {ServiceStatus::Kind::Unreachable, {}, result.errorText};
}

// LoadUnit's reply: the unit's object path, or (path empty) the snapshot that says why not.
QString UnitPathOf(const QDBusMessage& reply, UnitSnapshot& failure) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // Written only on this branch; the caller uses `failure` only when the returned path is empty.
    failure.status = StatusOfFailure(ServiceRequestResult::fromError(ErrorOf(reply)));
    return {};
}

// The reply to GetAll of the unit's properties.
UnitSnapshot SnapshotOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {StatusOfFailure(ServiceRequestResult::fromError(ErrorOf(reply))), false};
    // GetAll's answer arrives still marshalled. The cast to QVariantMap also unwraps the variant
    // around each value, so toString() works directly here, unlike in PropertyText.
    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // Must come before the state is read: systemd calls a unit without a file "inactive", which
    // would otherwise show as installed and stopped.
    if (properties.value(QStringLiteral("LoadState")).toString() == QLatin1String("not-found"))
        return {{ServiceStatus::Kind::NotInstalled, {}, {}}, false};
    std::string name = ServiceStateName(properties.value(QStringLiteral("ActiveState")).toString().toStdString());
    // The finer state survives in the name: "activating" gives Stopped with "startpend",
    // "reloading" gives Running with "running". The kind is worked out before the name is moved
    // away in the return.
    const auto kind = name == "running" ? ServiceStatus::Kind::Running : ServiceStatus::Kind::Stopped;
    return {{kind, std::move(name), {}}, properties.value(QStringLiteral("CanReload")).toBool()};
}

// Runs `handle` with the reply on `context`'s thread once it is there.
void WhenAnswered(const QDBusPendingCall& pending, QObject* context,
                  std::function<void(const QDBusMessage&)> handle) {
    // As a child of `context` the watcher dies with it, and the pending handler goes too; that is
    // what keeps a callback from reaching a closed window.
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handle = std::move(handle)](QDBusPendingCallWatcher* answered) {
                         // The watcher is still emitting its signal here, so its deletion has to
                         // wait for the event loop.
                         answered->deleteLater();
                         handle(answered->reply());
                     });
}

// Without a bus the answer is known at once; it still comes after the request returns, as
// every other answer does.
template <class Answer>
void AnswerLater(QObject* context, std::function<void(const Answer&)> done, Answer answer) {
    // A zero timer fires from the event loop, after the caller has returned, and not at all if
    // `context` is gone by then. The lambda owns both the callback and the answer because the
    // caller's copies no longer exist at that point.
    QTimer::singleShot(0, context, [done = std::move(done), answer = std::move(answer)] { done(answer); });
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(QDBusConnection bus) : bus_(std::move(bus)) {}

// Blocks the calling thread for up to kRequestTimeoutMs. For a unit job, Done means that systemd
// has queued it, not that the unit has finished starting or stopping.
ServiceRequestResult SystemdServiceManager::CallManager(const QString& method,
                                                        const QVariantList& arguments) {
    if (!bus_.isConnected()) return ServiceRequestResult::noBus(bus_.lastError());
    return ServiceRequestResult::fromError(ErrorOf(bus_.call(ManagerRequest(method, arguments), QDBus::Block, kRequestTimeoutMs)));
}

QDBusMessage SystemdServiceManager::ManagerRequest(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
    call.setArguments(arguments);
    // CallManager and RequestUnitJob both build their messages here, so either may bring up the
    // password prompt. Ping and LoadUnitCall make their own messages without this flag and do not
    // ask.
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

// The "replace" from JobArguments lets this job take the place of a conflicting one still queued,
// such as a stop that has not run yet.
ServiceRequestResult SystemdServiceManager::StartUnit(const std::string& unit) {
    return CallManager(QStringLiteral("StartUnit"), JobArguments(unit));
}

ServiceRequestResult SystemdServiceManager::StopUnit(const std::string& unit) {
    return CallManager(QStringLiteral("StopUnit"), JobArguments(unit));
}

// The manager's own Reload, which takes no unit; a single unit's reload is "ReloadUnit" through
// RequestUnitJob.
ServiceRequestResult SystemdServiceManager::Reload() { return CallManager(QStringLiteral("Reload"), {}); }

ServiceRequestResult SystemdServiceManager::Ping() {
    if (!bus_.isConnected()) return ServiceRequestResult::noBus(bus_.lastError());
    // Peer.Ping touches no unit and needs no authorization, so the short query timeout is enough.
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    return ServiceRequestResult::fromError(ErrorOf(bus_.call(call, QDBus::Block, kQueryTimeoutMs)));
}

QDBusMessage SystemdServiceManager::LoadUnitCall(const std::string& unit) {
    // LoadUnit, unlike GetUnit, also finds an installed unit that systemd has not kept
    // in memory because nothing referred to it; for a name without a unit file it still
    // answers, with LoadState "not-found".
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("LoadUnit"));
    call.setArguments({QString::fromStdString(unit)});
    return call;
}

// The result starts as Done and is downgraded by the LoadState check. The path stays filled even
// for a missing unit, so callers test result.ok() before using it.
SystemdServiceManager::UnitObject SystemdServiceManager::LoadUnit(const std::string& unit) {
    if (!bus_.isConnected()) return {ServiceRequestResult::noBus(bus_.lastError()), {}};
    const QDBusMessage reply = bus_.call(LoadUnitCall(unit), QDBus::Block, kQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {ServiceRequestResult::fromError(ErrorOf(reply)), {}};

    UnitObject object{ServiceRequestResult::done(), {}};
    object.path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    const QDBusMessage loadState = ReadProperty(object.path, kUnitInterface, QStringLiteral("LoadState"));
    // Tested before the text, because PropertyText gives "" for an error and the unit would then
    // pass as found. Only "not-found" counts as missing; a "masked" unit remains Done.
    if (loadState.type() == QDBusMessage::ErrorMessage) {
        object.result = ServiceRequestResult::fromError(QDBusError(loadState));
    } else if (PropertyText(loadState) == QLatin1String("not-found")) {
        object.result.outcome = ServiceRequestOutcome::UnitMissing;
        object.result.errorText = FillPlaceholders(SharedStrings().text(SharedText::UnitNotFound), {unit});
    }
    return object;
}

ServiceRequestResult SystemdServiceManager::FindUnit(const std::string& unit) { return LoadUnit(unit).result; }

QDBusMessage SystemdServiceManager::ReadProperty(const QString& path, const QString& interface,
                                                 const QString& name) {
    return bus_.call(PropertiesCall(path, QStringLiteral("Get"), {interface, name}), QDBus::Block, kQueryTimeoutMs);
}

// Costs three bus calls: LoadUnit, its LoadState check and ActiveState. A failure in the last one
// reads as an empty text, which ServiceStateName turns into "".
std::string SystemdServiceManager::StateName(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    if (!object.result.ok()) return {};
    const QDBusMessage reply = ReadProperty(object.path, kUnitInterface, QStringLiteral("ActiveState"));
    return ServiceStateName(PropertyText(reply).toStdString());
}

ServiceStatus SystemdServiceManager::Status(const std::string& unit) { return Snapshot(unit).status; }

// The blocking twin of RequestSnapshot. Each of the two calls may wait for the full query timeout,
// so about 20 seconds in the worst case.
UnitSnapshot SystemdServiceManager::Snapshot(const std::string& unit) {
    if (!bus_.isConnected()) return {StatusOfFailure(ServiceRequestResult::noBus(bus_.lastError())), false};
    UnitSnapshot failure;
    const QString path = UnitPathOf(bus_.call(LoadUnitCall(unit), QDBus::Block, kQueryTimeoutMs), failure);
    if (path.isEmpty()) return failure;
    return SnapshotOf(bus_.call(PropertiesCall(path, QStringLiteral("GetAll"), {kUnitInterface}), QDBus::Block,
                                kQueryTimeoutMs));
}

void SystemdServiceManager::RequestSnapshot(const std::string& unit, QObject* context,
                                            std::function<void(const UnitSnapshot&)> done) {
    if (!bus_.isConnected()) {
        return AnswerLater(context, std::move(done),
                           UnitSnapshot{StatusOfFailure(ServiceRequestResult::noBus(bus_.lastError())), false});
    }
    // The second call is sent from inside the first one's handler, since it needs the path from
    // that reply. The handler uses bus_ through `this`, so the manager must still exist when the
    // first answer comes; `context` does not ensure that. Each path through here calls `done`
    // once.
    WhenAnswered(bus_.asyncCall(LoadUnitCall(unit), kQueryTimeoutMs), context,
                 [this, context, done = std::move(done)](const QDBusMessage& reply) {
                     UnitSnapshot failure;
                     const QString path = UnitPathOf(reply, failure);
                     if (path.isEmpty()) return done(failure);
                     WhenAnswered(bus_.asyncCall(PropertiesCall(path, QStringLiteral("GetAll"), {kUnitInterface}),
                                                 kQueryTimeoutMs),
                                  context, [done](const QDBusMessage& properties) { done(SnapshotOf(properties)); });
                 });
}

// `method` goes to the manager unchecked and must be one that takes a unit name and a job mode, as
// JobArguments supplies them.
void SystemdServiceManager::RequestUnitJob(const QString& method, const std::string& unit, QObject* context,
                                           std::function<void(const ServiceRequestResult&)> done) {
    if (!bus_.isConnected()) return AnswerLater(context, std::move(done), ServiceRequestResult::noBus(bus_.lastError()));
    WhenAnswered(bus_.asyncCall(ManagerRequest(method, JobArguments(unit)), kRequestTimeoutMs), context,
                 [done = std::move(done)](const QDBusMessage& reply) {
                     done(ServiceRequestResult::fromError(ErrorOf(reply)));
                 });
}

std::string SystemdServiceManager::AccountName(const std::string& unit) {
    const UnitObject object = LoadUnit(unit);
    if (!object.result.ok()) return {};
    const QDBusMessage reply = ReadProperty(object.path, kServiceInterface, QStringLiteral("User"));
    // Without this check a failed read would look like an empty User= and be reported as
    // "LocalSystem".
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    const QString user = PropertyText(reply);
    return user.isEmpty() ? std::string("LocalSystem") : user.toStdString();
}

}  // namespace plandrel
