#pragma once
// The dispatcher's task types 1 to 5 on Linux: log off, reboot and power off through
// logind, remote reboot and shutdown over ssh or, for this computer, logind's
// scheduled shutdown, and the ping verification that follows an accepted
// remote request (VerifyTimers).

#include <list>
#include <memory>

#include "common/result.h"
#include "platform/power/power_control.h"
#include "platform/ssh/remote_command_run.h"
#include "service/power/remote_shutdown.h"
#include "service/dispatch/task_actions.h"
#include "service/power/verify_timers.h"

namespace plandrel {

class ShutdownTaskActions final : public LocalShutdownAction, public RemoteShutdownAction {
public:
    ShutdownTaskActions(PowerControl& power, RemoteShutdownContext remote, VerifyTimers& verification);

    Result<> LocalShutdown(PowerAction action, bool force) override;
    Result<> RemoteShutdown(const RemoteShutdownRequest& request) override;
    void RemoteShutdownAsync(const RemoteShutdownRequest& request, ActionDone done) override;
    void EndRunningRequests() override;
    void StartVerification(const std::string& taskName) override;

    std::size_t RunningRequests() const { return running_.size(); }

private:
    PowerControl& power_;
    RemoteShutdownContext remote_;
    VerifyTimers& verification_;
    std::list<std::unique_ptr<RemoteCommandRun>> running_;
};

}  // namespace plandrel
