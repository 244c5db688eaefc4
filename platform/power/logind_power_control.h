#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <optional>

#include "platform/power/power_control.h"

namespace plandrel {

// PowerControl through systemd-logind (org.freedesktop.login1 on the system bus).
// The service runs as root, so logind grants these calls without a polkit prompt; there is
// no privilege to switch on first.
class LogindPowerControl : public PowerControl {
public:
    LogindPowerControl();  // the system bus, connected on the first request
    explicit LogindPowerControl(QDBusConnection bus);

    Result<> requestPowerAction(PowerAction action, bool skipInhibitors) override;
    Result<> scheduleShutdown(bool reboot, std::chrono::system_clock::time_point when,
                            const std::string& wallMessage) override;

private:
    Result<> terminateActiveSession();
    QDBusMessage callManager(const QString& method, const QVariantList& args);

    QDBusConnection& bus();

    // Most services never shut anything down: the bus connection, and the thread Qt runs
    // it on, wait for the first request.
    std::optional<QDBusConnection> bus_;
};

}  // namespace plandrel
