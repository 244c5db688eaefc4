#pragma once
#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/private_system_bus.h"

// python-dbusmock's logind template on the test program's private system bus. One bus
// serves every test of the process; each test starts from a fresh mock state.
class LogindMock {
public:
    // The process-wide bus; empty text on success, else why it could not be started.
    static LogindMock& instance();
    const std::string& startError() const { return error_; }
    // Ends the mock and the daemon (at the end of the test program, while Qt still runs).
    void stop();
    static void stopIfStarted();

    // Back to the template's state: no sessions, no recorded calls, the methods that the
    // template lacks (Halt, *WithFlags, ScheduleShutdown, SetWallMessage) added as
    // accepting no-ops.
    bool resetLogind();

    // Adds or replaces a method of org.freedesktop.login1.Manager; `code` is Python.
    bool defineManagerMethod(const QString& name, const QString& inSignature, const QString& code = {});
    // Makes the method answer as a logind without it would (UnknownMethod).
    bool makeManagerMethodUnknown(const QString& name);
    bool addSession(const QString& id, const QString& seat, uint uid, const QString& user);

    struct Call {
        QString method;
        QVariantList args;
    };
    std::vector<Call> calls();

    QDBusConnection bus() const { return QDBusConnection::systemBus(); }

private:
    LogindMock();
    bool start();
    QVariantList callMock(const QString& method, const QVariantList& args, bool* ok);

    std::unique_ptr<plandrel::testing::PrivateSystemBus> bus_;
    std::unique_ptr<plandrel::testing::DBusMockProcess> mock_;
    std::string error_;
    static LogindMock* started_;
};
