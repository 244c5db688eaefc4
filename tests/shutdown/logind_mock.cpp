/*
 * Runs python-dbusmock's logind template on a private system bus and steers it over D-Bus. The
 * constructor brings up the daemon, then Qt's connection, then the mock, and undoes the lot if a
 * step fails, leaving the reason in error_. After that, the setup methods and the reading of
 * recorded calls go through callMock, a blocking call to the mock's control interface. Tests reset
 * first, then add sessions or replace methods, run the code under test, and read calls() last.
 */
#include "tests/shutdown/logind_mock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QThread>

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// The control interface sits on the same object path as the Manager, so only the interface name
// tells a steering call from a logind call.
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

}  // namespace

LogindMock* LogindMock::started_ = nullptr;

LogindMock& LogindMock::instance() {
    // Built on the first call only. A failed start is not retried: later callers get the same
    // object with the same startError().
    static LogindMock bus;
    started_ = &bus;
    return bus;
}

void LogindMock::stopIfStarted() {
    // Does nothing if no test asked for the bus, so ending the program does not start one just to
    // stop it.
    if (started_) started_->stop();
}

LogindMock::LogindMock() {
    // stop() leaves error_ alone, so the reason outlives the teardown.
    if (!start()) stop();
}

void LogindMock::stop() {
    // The mock is a client of the daemon and therefore goes first. Resetting empty pointers is
    // harmless, so stop() may run after a partial start or twice.
    mock_.reset();
    bus_.reset();
}

bool LogindMock::start() {
    bus_ = std::make_unique<plandrel::testing::PrivateSystemBus>();
    if (!bus_->startError().empty()) return error_ = bus_->startError(), false;
    // Has to precede the first systemBus() call, because Qt opens that connection once and then
    // keeps handing it out.
    bus_->exportAsSystemBus();
    if (!QDBusConnection::systemBus().isConnected()) {
        return error_ = "cannot connect to " + bus_->address().toStdString(), false;
    }
    mock_ = std::make_unique<plandrel::testing::DBusMockProcess>(bus_->address(), kLogind,
                                                                 QStringList{QStringLiteral("logind")});
    error_ = mock_->startError();
    return error_.empty();
}

QVariantList LogindMock::callMock(const QString& method, const QVariantList& args, bool* ok) {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kManagerPath, kMockInterface, method);
    call.setArguments(args);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    // A refusal or a timeout after 10 s comes back as an error message instead of a reply, so
    // callers look at ok before they use the arguments.
    if (ok) *ok = reply.type() == QDBusMessage::ReplyMessage;
    return reply.arguments();
}

bool LogindMock::defineManagerMethod(const QString& name, const QString& inSignature, const QString& code) {
    bool ok = false;
    callMock(QStringLiteral("AddMethod"), {kManager, name, inSignature, QString(), code}, &ok);
    return ok;
}

bool LogindMock::makeManagerMethodUnknown(const QString& name) {
    return defineManagerMethod(name, QString(),
                               QStringLiteral("raise dbus.exceptions.DBusException('Unknown method %1', "
                                              "name='org.freedesktop.DBus.Error.UnknownMethod')")
                                   .arg(name));
}

bool LogindMock::addSession(const QString& id, const QString& seat, uint uid, const QString& user) {
    bool ok = false;
    callMock(QStringLiteral("AddSession"), {id, seat, uid, user, true}, &ok);
    // Setting up is no call of the code under test.
    if (ok) callMock(QStringLiteral("ClearCalls"), {}, &ok);
    return ok;
}

bool LogindMock::resetLogind() {
    bool ok = false;
    callMock(QStringLiteral("Reset"), {}, &ok);
    if (!ok) return false;
    callMock(QStringLiteral("ClearCalls"), {}, &ok);
    if (!ok) return false;
    // Defined after Reset, which goes back to the bare template. The chain stops at the first
    // failure. The signatures give the argument types: "b" a boolean, "t" an unsigned 64-bit
    // number, "s" a string, so "st" takes a string and a number.
    return defineManagerMethod(QStringLiteral("Halt"), QStringLiteral("b")) &&
           defineManagerMethod(QStringLiteral("RebootWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("PowerOffWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("HaltWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("ScheduleShutdown"), QStringLiteral("st")) &&
           defineManagerMethod(QStringLiteral("SetWallMessage"), QStringLiteral("sb"));
}

std::vector<LogindMock::Call> LogindMock::calls() {
    std::vector<Call> result;
    bool ok = false;
    const QVariantList reply = callMock(QStringLiteral("GetCalls"), {}, &ok);
    // An empty result therefore stands for no calls as well as for a failed query.
    if (!ok || reply.isEmpty()) return result;
    // a(tsav): time, method name, arguments
    const QDBusArgument list = reply.at(0).value<QDBusArgument>();
    // The reads must follow the nesting of the signature exactly. The time is not kept, but it has
    // to be read to get to the method name, and each argument is unwrapped from its D-Bus variant
    // so that tests can compare plain values.
    list.beginArray();
    while (!list.atEnd()) {
        Call call;
        qulonglong time = 0;
        list.beginStructure();
        list >> time >> call.method;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            call.args << value.variant();
        }
        list.endArray();
        list.endStructure();
        result.push_back(std::move(call));
    }
    list.endArray();
    return result;
}
