#pragma once
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>

// A dbus-daemon of the system type on a socket in a temporary folder, with python-dbusmock's
// logind template on it. DBUS_SYSTEM_BUS_ADDRESS points at it before Qt opens its system
// bus connection (Qt keeps the first one for the whole process), so one bus serves every
// test of the process; each test starts from a fresh mock state.
class PrivateSystemBus {
public:
    // The process-wide bus; empty text on success, else why it could not be started.
    static PrivateSystemBus& instance();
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
    PrivateSystemBus();
    bool start();
    QVariantList callMock(const QString& method, const QVariantList& args, bool* ok);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QProcess> mock_;
    std::string error_;
    static PrivateSystemBus* started_;
};
