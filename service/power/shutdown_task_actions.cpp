#include "service/power/shutdown_task_actions.h"

namespace plandrel {

ShutdownTaskActions::ShutdownTaskActions(PowerControl& power, RemoteShutdownContext remote,
                                         VerifyTimers& verification)
    : power_(power), remote_(std::move(remote)), verification_(verification) {
    if (!remote_.localPower) remote_.localPower = &power_;
}

Result<> ShutdownTaskActions::LocalShutdown(PowerAction action, bool force) {
    // No privilege to switch on and no shell to end first: logind grants root's requests
    // and ends a session itself.
    return power_.requestPowerAction(action, force);
}

Result<> ShutdownTaskActions::RemoteShutdown(const RemoteShutdownRequest& request) {
    return plandrel::RemoteShutdown(remote_, request.computer, request.reboot, request.allowLocal,
                                    request.timeoutSeconds, request.message);
}

void ShutdownTaskActions::RemoteShutdownAsync(const RemoteShutdownRequest& request, ActionDone done) {
    RemoteShutdownPlan plan = PlanRemoteShutdown(remote_, request.computer, request.reboot, request.allowLocal,
                                                 request.timeoutSeconds, request.message);
    if (plan.localResult) {
        done(*plan.localResult);
        return;
    }
    auto slot = running_.insert(running_.end(), nullptr);
    *slot = std::make_unique<RemoteCommandRun>(
        remote_.ssh, plan.host, plan.command, [this, slot, done = std::move(done)](const Result<>& result) {
            // The run is finished; it goes once the loop is back, not from inside its own signal.
            (*slot).release()->deleteLater();
            running_.erase(slot);
            done(result);
        });
    (*slot)->Start();
}

void ShutdownTaskActions::EndRunningRequests() {
    // Each Abandon reports and takes its run out of the list.
    while (!running_.empty()) running_.front()->Abandon();
}

void ShutdownTaskActions::StartVerification(const std::string& taskName) { verification_.Start(taskName); }

}  // namespace plandrel
