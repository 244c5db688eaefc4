/*
 * Runs a dbus-daemon and a python-dbusmock process as children and waits until each is usable. The
 * bus comes first, because its printed address is what the mock and the process's own environment
 * are pointed at. Constructors do not report failure by throwing: they leave a text in error_ and
 * return early, so a caller checks startError() before relying on the object.
 */
#include "tests/common/private_system_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace plandrel::testing {
namespace {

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

// Asks politely first and kills after 3 seconds, so a stop takes about 6 seconds at worst. A
// process that is not running is left alone, which lets an explicit stop() be followed by the one
// in the destructor.
void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace

PrivateSystemBus::PrivateSystemBus() {
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return;
    }
    // The socket lives in this object's own temporary folder, so several buses can run side by
    // side without sharing a path.
    const QString socket = dir_.filePath(QStringLiteral("system_bus_socket"));
    const QString configPath = dir_.filePath(QStringLiteral("system.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        error_ = "cannot write the bus configuration";
        return;
    }
    // arg() puts the socket path in place of %1. The file is closed before the daemon starts, so
    // that the buffered text is on disk when it is read.
    config.write(QString::fromLatin1(kConfig).arg(socket).toUtf8());
    config.close();

    daemon_ = std::make_unique<QProcess>();
    // Errors go to the test's own standard error, while standard output stays with QProcess, where
    // the address is read.
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --nofork keeps the daemon as the direct child, without which terminate() would reach only a
    // parent that has already left. --print-address=1 writes the address to standard output.
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000)) {
        error_ = "dbus-daemon does not start";
        return;
    }
    QDeadlineTimer deadline(10000);
    // Waits for a complete line in steps of 100 ms, for about 10 seconds, and gives up early if
    // the daemon ends. An empty read afterwards is how both failures show.
    while (!daemon_->canReadLine() && !deadline.hasExpired() && daemon_->state() == QProcess::Running) {
        daemon_->waitForReadyRead(100);
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    if (address_.isEmpty()) error_ = "dbus-daemon gave no address";
}

PrivateSystemBus::~PrivateSystemBus() { stop(); }

void PrivateSystemBus::exportAsSystemBus() const { qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8()); }

void PrivateSystemBus::stop() {
    // The pointer is null when the constructor returned before creating the process.
    if (daemon_) StopProcess(*daemon_);
}

DBusMockProcess::DBusMockProcess(const QString& busAddress, const QString& busName, const QStringList& templateArguments) {
    // Starts from a copy of the current environment, so PATH and the rest remain; only the mock
    // sees the changed bus address.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    mock_.setProcessEnvironment(environment);
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Debian modules (dbus, gi) live with the system's own interpreter.
    mock_.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                            QStringLiteral("--template")} +
                    templateArguments);
    if (!mock_.waitForStarted(5000)) {
        error_ = "python3-dbusmock does not start";
        return;
    }
    // Ready once it owns its name; python needs a moment to import dbus.
    const QString probeName = QStringLiteral("mock-probe-") + busName;
    bool owned = false;
    {
        // A named private connection leaves the process's shared system bus unopened. The inner
        // block destroys this object before disconnectFromBus, since a connection closes only once
        // its last reference is gone.
        QDBusConnection probe = QDBusConnection::connectToBus(busAddress, probeName);
        QDeadlineTimer deadline(15000);
        // Checking the process state as well means a mock that crashes on start does not cost the
        // full 15 seconds.
        while (!deadline.hasExpired() && mock_.state() == QProcess::Running) {
            if (probe.interface()->isServiceRegistered(busName)) {
                owned = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(probeName);
    if (!owned) {
        error_ = mock_.state() == QProcess::Running ? "the mock did not appear on the bus within 15 s"
                                                    : "python3-dbusmock ended early";
    }
}

DBusMockProcess::~DBusMockProcess() { stop(); }

void DBusMockProcess::stop() { StopProcess(mock_); }

}  // namespace plandrel::testing
