/*
 * Runs a private system bus with a mocked systemd on it and lets tests steer that mock through
 * static calls. SetUp brings up the bus, then the mock; afterwards the helpers reach the running
 * environment through one file-wide pointer and send their requests through control(). Units,
 * refusals and the call log live in the mock process, so they last from test to test until reset()
 * is called.
 */
#include "tests/service_panel/systemd_bus_environment.h"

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

SystemBusEnvironment* g_environment = nullptr;

}  // namespace

void SystemBusEnvironment::SetUp() {
    g_environment = this;
    // The order matters: the mock needs the bus address, and the bus must be exported before
    // control() first uses QDBusConnection::systemBus(), which Qt opens once and then shares.
    bus_ = std::make_unique<testing::PrivateSystemBus>();
    ASSERT_EQ(bus_->startError(), "");
    bus_->exportAsSystemBus();
    const QJsonObject parameters{{QStringLiteral("unit_directory"), unitDirectory_.path()}};
    mock_ = std::make_unique<testing::DBusMockProcess>(
        bus_->address(), kSystemd,
        QStringList{QStringLiteral(PLANDREL_TEST_SOURCE_DIR "/systemd_manager_template.py"), QStringLiteral("--parameters"),
                    QString::fromUtf8(QJsonDocument(parameters).toJson())});
    ASSERT_EQ(mock_->startError(), "") << "the systemd mock did not come up";
}

void SystemBusEnvironment::TearDown() {
    // The mock is a client of the bus, so it goes first.
    mock_.reset();
    bus_.reset();
    g_environment = nullptr;
}

SystemBusEnvironment* SystemBusEnvironment::instance() { return g_environment; }

QString SystemBusEnvironment::unitDirectory() { return g_environment->unitDirectory_.path(); }

QDBusMessage SystemBusEnvironment::control(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kSystemd, QStringLiteral("/org/freedesktop/systemd1"),
                                                       QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    // Blocks for up to 10 s. An error or timeout marks the test as failed but does not end it, and
    // the reply still goes back to the caller.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                         << reply.errorMessage().toStdString();
    return reply;
}

void SystemBusEnvironment::reset() {
    control(QStringLiteral("Reset"));
    // Recreated under the same path, because the mock was given that path at its start.
    QDir(unitDirectory()).removeRecursively();
    QDir().mkpath(unitDirectory());
}

void SystemBusEnvironment::addServiceUnit(const QString& unit, const QString& active, const QString& user) {
    // Only "active" gets "running"; "activating" or "failed", for example, is paired with "dead".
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
    // constFirst() must not be called on an empty list, hence the check.
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().constFirst().toStringList();
}

}  // namespace plandrel::test
