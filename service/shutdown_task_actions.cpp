/*
 * Passes the dispatcher's shutdown requests on to the free functions and the verification timers.
 * The power control and the timers are held by reference, so both must outlive this object.
 */
#include "service/shutdown_task_actions.h"

#include "service/local_shutdown.h"

namespace plandrel {

ShutdownTaskActions::ShutdownTaskActions(PowerControl& power, RemoteShutdownContext remote,
                                         VerifyTimers& verification)
    : power_(power), remote_(std::move(remote)), verification_(verification) {
    if (!remote_.localPower) remote_.localPower = &power_;
}

Result ShutdownTaskActions::LocalShutdown(int actionCode, int forceMode) {
    // The qualifier is needed because the member hides the free function of the same name.
    return plandrel::LocalShutdown(actionCode, forceMode, power_);
}

Result ShutdownTaskActions::RemoteShutdown(const RemoteShutdownRequest& request) {
    return plandrel::RemoteShutdown(remote_, request.computer, request.reboot, request.allowLocal,
                                    request.timeoutSeconds, request.message);
}

void ShutdownTaskActions::StartVerification(const std::string& taskName) { verification_.Start(taskName); }

}  // namespace plandrel
