/*
 * Gives the test process its own system bus by running two child processes, a dbus-daemon and
 * python-dbusmock in the role of systemd's manager. SetUp needs its order: the daemon first, then
 * its address in the environment, then the mock that connects to it; TearDown goes backwards. The
 * helpers that change or query the mock go through control(), a blocking call on Qt's shared
 * system-bus connection. The unit directory is reached through a global pointer, so it can be
 * asked for only between SetUp and TearDown.
 */
#include "private_system_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdlib>

namespace plandrel::test {

namespace {

const QString kSystemd = QStringLiteral("org.freedesktop.systemd1");

// Terminates politely first and kills after three seconds. The second wait lets the killed child
// be reaped before its QProcess is destroyed.
void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Not owning: GoogleTest deletes the registered environment itself.
SystemBusEnvironment* g_environment = nullptr;

}  // namespace

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon a direct child, so that StopProcess reaches it; the address comes
    // on standard output, which the loop below reads.
    daemon_.setArguments({QStringLiteral("--config-file=" PLANDREL_TEST_SOURCE_DIR "/private_system_bus.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    // Waits in slices of 100 ms until a whole line is there. If nothing arrives in 5 seconds,
    // address_ ends up empty and SetUp fails.
    QDeadlineTimer deadline(5000);
    while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() { StopProcess(daemon_); }

SystemdMock::SystemdMock(const QString& busAddress, const QString& unitDirectory) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    mock_.setProcessEnvironment(environment);
    // Python's error output appears among the test's own, so a failing template can be diagnosed.
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QJsonObject parameters{{QStringLiteral("unit_directory"), unitDirectory}};
    mock_.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                 QStringLiteral("--template"), QStringLiteral(PLANDREL_TEST_SOURCE_DIR "/systemd_manager_template.py"),
                 QStringLiteral("--parameters"), QString::fromUtf8(QJsonDocument(parameters).toJson())});
    if (!mock_.waitForStarted(5000)) return;

    // Ready once it owns systemd's name; python needs a moment to import dbus.
    QDBusConnection probe = QDBusConnection::connectToBus(busAddress, QStringLiteral("mock-probe"));
    // Looks every 50 ms for at most 15 seconds; running_ stays false if the name never appears.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && mock_.state() == QProcess::Running) {
        if (probe.interface()->isServiceRegistered(kSystemd)) {
            running_ = true;
            break;
        }
        QThread::msleep(50);
    }
    // Only forgets the name; the connection closes once its last reference is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("mock-probe"));
}

SystemdMock::~SystemdMock() { StopProcess(mock_); }

void SystemBusEnvironment::SetUp() {
    g_environment = this;
    bus_ = std::make_unique<PrivateBus>();
    ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";
    // Qt opens its system-bus connection once and keeps it, so a later change of the variable
    // would have no effect.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->address().toUtf8().constData(), 1);
    mock_ = std::make_unique<SystemdMock>(bus_->address(), unitDirectory_.path());
    ASSERT_TRUE(mock_->running()) << "the systemd mock did not come up";
}

void SystemBusEnvironment::TearDown() {
    // The mock goes first, while its bus still exists.
    mock_.reset();
    bus_.reset();
    g_environment = nullptr;
}

SystemBusEnvironment* SystemBusEnvironment::instance() { return g_environment; }

QString SystemBusEnvironment::unitDirectory() { return g_environment->unitDirectory_.path(); }

// Waits up to 10 seconds. An error is recorded as a non-fatal failure and still returned, so
// callers must check for missing arguments.
QDBusMessage SystemBusEnvironment::control(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kSystemd, QStringLiteral("/org/freedesktop/systemd1"),
                                                       QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                         << reply.errorMessage().toStdString();
    return reply;
}

void SystemBusEnvironment::reset() {
    control(QStringLiteral("Reset"));
    // Emptied and made again at the same path, because the mock was told that path once, at its
    // start.
    QDir(unitDirectory()).removeRecursively();
    QDir().mkpath(unitDirectory());
}

void SystemBusEnvironment::addServiceUnit(const QString& unit, const QString& active, const QString& user) {
    // Anything but "active" becomes "dead": "inactive" gives inactive/dead, and so would "failed"
    // give failed/dead.
    const QString sub = active == QLatin1String("active") ? QStringLiteral("running") : QStringLiteral("dead");
    control(QStringLiteral("AddServiceUnit"), {unit, active, sub, user});
}

void SystemBusEnvironment::setStateAfterStart(const QString& unit, const QString& active, const QString& sub) {
    control(QStringLiteral("SetStateAfterStart"), {unit, active, sub});
}

void SystemBusEnvironment::setRefusal(const QString& method, const QString& errorName, const QString& message) {
    control(QStringLiteral("SetRefusal"), {method, errorName, message});
}

QStringList SystemBusEnvironment::callLog() {
    const QDBusMessage reply = control(QStringLiteral("CallLog"));
    // A failed call also gives an empty list, but control() has then already failed the test.
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().constFirst().toStringList();
}

}  // namespace plandrel::test
