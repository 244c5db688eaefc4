#pragma once
// The service panel tests' system bus: a private bus with systemd's manager on it as a
// python-dbusmock template (systemd_manager_template.py), set up once per test program.

#include <QDBusMessage>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

#include "tests/common/private_system_bus.h"

namespace plandrel::test {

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
    std::unique_ptr<testing::PrivateSystemBus> bus_;
    std::unique_ptr<testing::DBusMockProcess> mock_;
};

}  // namespace plandrel::test
