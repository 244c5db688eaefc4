#include "service/shutdown_task_actions.h"

#include <cerrno>

#include "service/local_shutdown.h"

namespace plandrel {

ActionResult ToActionResult(const RequestResult& result) {
    if (result.ok) return ActionResult::Success();
    return ActionResult::Failure(result.errorText.empty() ? 0 : EIO, result.errorText);
}

ShutdownTaskActions::ShutdownTaskActions(PowerControl& power, RemoteShutdownContext remote,
                                         VerifyTimers& verification)
    : power_(power), remote_(std::move(remote)), verification_(verification) {
    if (!remote_.localPower) remote_.localPower = &power_;
}

ActionResult ShutdownTaskActions::LocalShutdown(int actionCode, int forceMode) {
    return ToActionResult(plandrel::LocalShutdown(actionCode, forceMode, power_));
}

ActionResult ShutdownTaskActions::RemoteShutdown(const RemoteShutdownRequest& request) {
    return ToActionResult(plandrel::RemoteShutdown(remote_, request.computer, request.reboot,
                                                   request.allowLocal, request.timeoutSeconds, request.message));
}

void ShutdownTaskActions::StartVerification(const std::string& taskName) { verification_.Start(taskName); }

}  // namespace plandrel
