#pragma once
// A system bus of the test's own: a real dbus-daemon and, on it, systemd's manager as
// a python-dbusmock template. The environment points DBUS_SYSTEM_BUS_ADDRESS at it
// before anything in the process opens Qt's system-bus connection.

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace plandrel::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // Empty when the daemon did not start.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

class SystemdMock {
public:
    SystemdMock(const QString& busAddress, const QString& unitDirectory);
    ~SystemdMock();
    bool running() const { return running_; }

private:
    QProcess mock_;
    bool running_ = false;
};

class SystemBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static SystemBusEnvironment* instance();
    // Unit files and drop-ins of the mocked systemd live here.
    static QString unitDirectory();

    // Calls on the mock's control interface (org.freedesktop.DBus.Mock).
    static QDBusMessage control(const QString& method, const QVariantList& arguments = {});
    // Back to a systemd without units, refusals or changed states.
    static void reset();
    static void addServiceUnit(const QString& unit, const QString& active, const QString& user = {});
    static void setStateAfterStart(const QString& unit, const QString& active, const QString& sub);
    static void setRefusal(const QString& method, const QString& errorName, const QString& message);
    // The manager's requests so far, oldest first: "StartUnit zorbex.service", "Reload", ...
    static QStringList callLog();

private:
    QTemporaryDir unitDirectory_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<SystemdMock> mock_;
};

}  // namespace plandrel::test
