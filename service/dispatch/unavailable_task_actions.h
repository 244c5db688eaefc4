#pragma once
// Stand-in for task actions this build cannot carry out. It never pretends success: every
// request is refused with ENOSYS, so the dispatcher logs the system's text for it and
// sends the alert mail, and a line on standard error tells the administrator which
// action is missing.

#include <functional>
#include <string>

#include "resources/service_text.h"
#include "service/dispatch/task_actions.h"

namespace plandrel {

class UnavailableTaskActions final : public LocalShutdownAction, public RemoteShutdownAction, public MailActions {
public:
    // `report` receives one line per refused request (main passes a writer to stderr).
    explicit UnavailableTaskActions(std::function<void(const std::string&)> report);

    Result<> LocalShutdown(PowerAction action, bool force) override;
    Result<> RemoteShutdown(const RemoteShutdownRequest& request) override;
    void StartVerification(const std::string& taskName) override;
    Result<> SendLogFile(const std::string& taskName) override;
    void SendAlertMail(const std::string& taskName) override;

    TaskActions all() { return {this, this, this}; }

private:
    Result<> refuse(const std::string& what);
    // `what` names the request, with the task or computer `name` as its %1.
    Result<> refuse(ServiceText what, const std::string& name);
    std::function<void(const std::string&)> report_;
};

}  // namespace plandrel
