/*
 * Starts a dbus-daemon and a python-dbusmock logind as child processes and lets tests steer the
 * mock over the bus. start() goes strictly in order: write the configuration, launch the daemon,
 * read its address, connect Qt, launch the mock, wait for its name to appear. If a step fails, the
 * constructor stops whatever is already running and error_ keeps the reason. From then on setup
 * and inspection share callMock, and whatever a test changes stays in the mock until
 * resetLogind().
 */
#include "private_system_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QThread>

namespace {

// Both the destination of the control calls and the name start() waits for.
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Only what a bus of the system type needs to run unprivileged: no user switch, no
// activation, everything allowed.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow send_type="signal"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateSystemBus* PrivateSystemBus::started_ = nullptr;

PrivateSystemBus& PrivateSystemBus::instance() {
    static PrivateSystemBus bus;
    // Set after construction, which gives stopIfStarted() a way to reach the bus without creating
    // it.
    started_ = &bus;
    return bus;
}

void PrivateSystemBus::stopIfStarted() {
    if (started_) started_->stop();
}

PrivateSystemBus::PrivateSystemBus() {
    if (!start()) stop();
}

void PrivateSystemBus::stop() {
    // The mock comes first, as it depends on the daemon. A process gets 3 s after the polite
    // request and 3 s after the kill. The pointers stay set, so a second stop() finds NotRunning
    // and skips them; null means that start() never got that far.
    for (auto* process : {mock_.get(), daemon_.get()}) {
        if (!process || process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

bool PrivateSystemBus::start() {
    if (!dir_.isValid()) return error_ = "no temporary folder", false;
    const QString socket = dir_.filePath(QStringLiteral("system_bus_socket"));
    const QString configPath = dir_.filePath(QStringLiteral("system.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return error_ = "cannot write the bus configuration", false;
    // Puts the socket path in place of %1. The file is closed right after, so its content is on
    // disk before the daemon reads it.
    config.write(QString::fromLatin1(kConfig).arg(socket).toUtf8());
    config.close();

    daemon_ = std::make_unique<QProcess>();
    // Only stderr is passed on to the test's own output; stdout stays readable, since the address
    // arrives there.
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --nofork keeps the daemon as the direct child, which state() and terminate() rely on.
    // --print-address=1 writes the address to file descriptor 1, stdout.
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000)) return error_ = "dbus-daemon does not start", false;
    if (!daemon_->waitForReadyRead(10000)) {
        return error_ = "dbus-daemon gave no address", false;
    }
    // The address comes as one line; its newline must not end up in the environment variable.
    const QByteArray address = daemon_->readLine().trimmed();
    // The mock started below inherits this variable too, which is how its --system option leads to
    // the private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    if (!QDBusConnection::systemBus().isConnected()) return error_ = "cannot connect to " + address.toStdString(), false;

    mock_ = std::make_unique<QProcess>();
    mock_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Debian modules (dbus, gi) live with the system's own interpreter.
    mock_->start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                  QStringLiteral("--template"), QStringLiteral("logind")});
    if (!mock_->waitForStarted(5000)) return error_ = "python3-dbusmock does not start", false;
    // 200 rounds of 50 ms make the 10 s of the error text. waitForFinished is both the pause
    // between two looks and the check for an early end. A started process is not enough: calls
    // would fail until the mock owns the logind name.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (QDBusConnection::systemBus().interface()->isServiceRegistered(kLogind)) return true;
        if (mock_->waitForFinished(50)) return error_ = "python3-dbusmock ended early", false;
    }
    return error_ = "the logind mock did not appear on the bus within 10 s", false;
}

QVariantList PrivateSystemBus::callMock(const QString& method, const QVariantList& args, bool* ok) {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kManagerPath, kMockInterface, method);
    call.setArguments(args);
    // Blocks for up to 10 s. ok is true only for a real reply; an error from the mock or a timeout
    // makes it false, and the arguments are then no result.
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    if (ok) *ok = reply.type() == QDBusMessage::ReplyMessage;
    return reply.arguments();
}

bool PrivateSystemBus::defineManagerMethod(const QString& name, const QString& inSignature, const QString& code) {
    bool ok = false;
    // The interface is passed as an argument here: the call itself goes to the mock's control
    // interface, while the new method appears on the Manager.
    callMock(QStringLiteral("AddMethod"), {kManager, name, inSignature, QString(), code}, &ok);
    return ok;
}

bool PrivateSystemBus::makeManagerMethodUnknown(const QString& name) {
    // The method still exists in the mock but raises the error that a caller would get for a
    // missing one. It stays that way until it is defined again.
    return defineManagerMethod(name, QString(),
                               QStringLiteral("raise dbus.exceptions.DBusException('Unknown method %1', "
                                              "name='org.freedesktop.DBus.Error.UnknownMethod')")
                                   .arg(name));
}

bool PrivateSystemBus::addSession(const QString& id, const QString& seat, uint uid, const QString& user) {
    bool ok = false;
    // The last argument marks the session as active.
    callMock(QStringLiteral("AddSession"), {id, seat, uid, user, true}, &ok);
    // Setting up is no call of the code under test.
    if (ok) callMock(QStringLiteral("ClearCalls"), {}, &ok);
    return ok;
}

bool PrivateSystemBus::resetLogind() {
    bool ok = false;
    // Reset and ClearCalls are separate steps, and both must succeed before methods are added. The
    // additions come last, because they extend the template state that Reset restores.
    callMock(QStringLiteral("Reset"), {}, &ok);
    if (!ok) return false;
    callMock(QStringLiteral("ClearCalls"), {}, &ok);
    if (!ok) return false;
    return defineManagerMethod(QStringLiteral("Halt"), QStringLiteral("b")) &&
           defineManagerMethod(QStringLiteral("RebootWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("PowerOffWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("HaltWithFlags"), QStringLiteral("t")) &&
           defineManagerMethod(QStringLiteral("ScheduleShutdown"), QStringLiteral("st")) &&
           defineManagerMethod(QStringLiteral("SetWallMessage"), QStringLiteral("sb"));
}

std::vector<PrivateSystemBus::Call> PrivateSystemBus::calls() {
    std::vector<Call> result;
    bool ok = false;
    const QVariantList reply = callMock(QStringLiteral("GetCalls"), {}, &ok);
    // With no reply there is nothing to unpack, so a failed query looks the same as an empty
    // record.
    if (!ok || reply.isEmpty()) return result;
    // a(tsav): time, method name, arguments
    const QDBusArgument list = reply.at(0).value<QDBusArgument>();
    // The outer array holds one structure per call, and each structure ends in an array of
    // variants. Each begin needs its matching end before the next element is read, or the
    // following reads go astray. A call Halt(false) becomes method "Halt" with the single argument
    // false.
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
