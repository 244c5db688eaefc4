/*
 * Turns power actions into blocking D-Bus calls to logind and each outcome into a Result. Reboot,
 * power off and halt name a manager method directly, with a plain second attempt when the flagged
 * variant is not supported. A log off takes three calls instead: seat, the seat's active session,
 * then its termination. The calls share one connection, which bus() opens at first use, and a
 * failed reply that no fallback covers ends the request with an error text.
 */
#include "platform/power/logind_power_control.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
// A log off looks at this seat alone, so a session without a seat, such as a remote login, is left
// running.
const QString kSeat = QStringLiteral("seat0");

// SD_LOGIND_SKIP_INHIBITORS of the *WithFlags methods. Older logind answers the flag with
// InvalidArgs (and has root ignore inhibitors anyway), very old logind lacks the method.
constexpr quint64 kSkipInhibitorsFlag = quint64(1) << 4;
// A shutdown request returns at once; the timeout only bounds a logind that hangs.
constexpr int kCallTimeoutMs = 25000;

// Anything but a proper reply counts as failed, so a message of invalid type is caught as well as
// a D-Bus error.
bool failed(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

std::string describeError(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
    }
    // Also reached by a successful reply that carries no arguments: it has no error name to show,
    // so callers that need a value report it as no answer.
    return SharedStrings().text(SharedText::LogindNoAnswer);
}

// Tells "this logind does not know the flagged call" from a real refusal. Only the former may be
// retried without the flag; a denied request must be reported as it is.
bool flagsUnsupported(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs");
}

QString methodFor(PowerAction action) {
    switch (action) {
        case PowerAction::Reboot: return QStringLiteral("Reboot");
        case PowerAction::PowerOff: return QStringLiteral("PowerOff");
        case PowerAction::Halt: return QStringLiteral("Halt");
        case PowerAction::LogOff: break;  // a session call, not a manager's power method
    }
    // Empty for LogOff, which is no valid method name: requestPowerAction() has to divert a log
    // off before it asks here.
    return {};
}

}  // namespace

LogindPowerControl::LogindPowerControl() = default;

LogindPowerControl::LogindPowerControl(QDBusConnection bus) : bus_(std::move(bus)) {}

QDBusConnection& LogindPowerControl::bus() {
    // A connection given to the constructor is already in place and is never replaced by the
    // system bus.
    if (!bus_) bus_.emplace(QDBusConnection::systemBus());
    return *bus_;
}

QDBusMessage LogindPowerControl::callManager(const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
    call.setArguments(args);
    // Never wait for a polkit dialog: nobody sits at the service.
    call.setInteractiveAuthorizationAllowed(false);
    return bus().call(call, QDBus::Block, kCallTimeoutMs);
}

Result<> LogindPowerControl::requestPowerAction(PowerAction action, bool skipInhibitors) {
    // Log off leaves before skipInhibitors is looked at, so the flag has no effect on it.
    if (action == PowerAction::LogOff) return terminateActiveSession();
    const QString method = methodFor(action);
    if (skipInhibitors) {
        // For Reboot this calls RebootWithFlags with 16. The value has to travel as an unsigned
        // 64-bit integer, because D-Bus matches argument types exactly.
        const QDBusMessage reply =
            callManager(method + QStringLiteral("WithFlags"), {QVariant::fromValue(kSkipInhibitorsFlag)});
        if (!failed(reply)) return Result<>::success();
        // An unsupported flag falls through to the plain method below; another error, such as a
        // denial, ends here without a second attempt.
        if (!flagsUnsupported(reply)) return Result<>::failure(describeError(reply));
    }
    // interactive = false
    const QDBusMessage reply = callManager(method, {false});
    return failed(reply) ? Result<>::failure(describeError(reply)) : Result<>::success();
}

Result<> LogindPowerControl::terminateActiveSession() {
    const QDBusMessage seatReply = callManager(QStringLiteral("GetSeat"), {kSeat});
    if (failed(seatReply) || seatReply.arguments().isEmpty()) return Result<>::failure(describeError(seatReply));
    // The object path is taken from logind's reply rather than put together from the seat name,
    // since logind escapes names in its paths.
    const QString seatPath = seatReply.arguments().at(0).value<QDBusObjectPath>().path();

    QDBusMessage get = QDBusMessage::createMethodCall(kService, seatPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.freedesktop.login1.Seat"), QStringLiteral("ActiveSession")});
    const QDBusMessage propReply = bus().call(get, QDBus::Block, kCallTimeoutMs);
    if (failed(propReply) || propReply.arguments().isEmpty()) return Result<>::failure(describeError(propReply));

    // ActiveSession is a (so) pair: session id and object path; an empty id means nobody
    // is logged in on the seat.
    const QVariant value = propReply.arguments().at(0).value<QDBusVariant>().variant();
    QString sessionId;
    // A structure arrives still marshalled as a QDBusArgument. If the value is something else, the
    // id stays empty and the request ends as "no active session".
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        QDBusObjectPath sessionPath;
        arg.beginStructure();
        // Fields must be read in the order they were sent. The path is not used afterwards, as
        // TerminateSession takes the id.
        arg >> sessionId >> sessionPath;
        arg.endStructure();
    }
    if (sessionId.isEmpty()) {
        return Result<>::failure(
            FillPlaceholders(SharedStrings().text(SharedText::LogindNoActiveSession), {kSeat.toStdString()}));
    }

    const QDBusMessage reply = callManager(QStringLiteral("TerminateSession"), {sessionId});
    return failed(reply) ? Result<>::failure(describeError(reply)) : Result<>::success();
}

Result<> LogindPowerControl::scheduleShutdown(bool reboot, std::chrono::system_clock::time_point when,
                                            const std::string& wallMessage) {
    // logind shows the wall message to every logged-in user before the shutdown.
    const QDBusMessage wall = callManager(QStringLiteral("SetWallMessage"),
                                          {QString::fromStdString(wallMessage), !wallMessage.empty()});
    if (failed(wall)) return Result<>::failure(describeError(wall));

    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const QString type = reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff");
    // logind expects microseconds since the epoch, unsigned: ten seconds after the epoch is
    // 10000000. A time before the epoch becomes 0 instead of wrapping round to a huge value.
    const QDBusMessage reply =
        callManager(QStringLiteral("ScheduleShutdown"), {type, QVariant::fromValue(quint64(usec < 0 ? 0 : usec))});
    return failed(reply) ? Result<>::failure(describeError(reply)) : Result<>::success();
}

}  // namespace plandrel
