#pragma once
// A system bus of the test's own: a real dbus-daemon of the system type on a socket in a
// temporary folder (anyone may own and call anything), and python-dbusmock templates on it
// standing in for logind or systemd. Qt keeps the first system-bus connection of a process,
// so a test program points DBUS_SYSTEM_BUS_ADDRESS at its bus before anything opens it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace plandrel::testing {

class PrivateSystemBus {
public:
    PrivateSystemBus();  // starts the daemon; startError() says why it did not
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    const std::string& startError() const { return error_; }
    const QString& address() const { return address_; }  // empty when the daemon did not start
    // Makes this the process's system bus (DBUS_SYSTEM_BUS_ADDRESS).
    void exportAsSystemBus() const;
    void stop();

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    std::string error_;
};

// python3-dbusmock serving one template on a bus; ready once it owns `busName`.
class DBusMockProcess {
public:
    // `templateArguments`: the template's name or file, then e.g. "--parameters" and JSON.
    DBusMockProcess(const QString& busAddress, const QString& busName, const QStringList& templateArguments);
    ~DBusMockProcess();
    DBusMockProcess(const DBusMockProcess&) = delete;
    DBusMockProcess& operator=(const DBusMockProcess&) = delete;

    const std::string& startError() const { return error_; }
    bool running() const { return error_.empty(); }
    void stop();

private:
    QProcess mock_;
    std::string error_;
};

}  // namespace plandrel::testing
