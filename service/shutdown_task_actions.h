#pragma once
// The dispatcher's task types 1 to 5 on Linux: log off, reboot and power off through
// logind (MShutdown), remote reboot and shutdown over ssh or, for this computer, logind's
// scheduled shutdown (MRShutdown), and the ping verification that follows an accepted
// remote request (VerifyTimers).

#include "platform/power/power_control.h"
#include "platform/request_result.h"
#include "service/remote_shutdown.h"
#include "service/task_actions.h"
#include "service/verify_timers.h"

namespace plandrel {

// A refusal with the host's words becomes an ActionResult with a nonzero code (EIO: the
// text, not the code, is what gets logged); one without words keeps code 0, so the
// dispatcher adds no system text.
ActionResult ToActionResult(const RequestResult& result);

class ShutdownTaskActions final : public LocalShutdownAction, public RemoteShutdownAction {
public:
    ShutdownTaskActions(PowerControl& power, RemoteShutdownContext remote, VerifyTimers& verification);

    ActionResult LocalShutdown(int actionCode, int forceMode) override;
    ActionResult RemoteShutdown(const RemoteShutdownRequest& request) override;
    void StartVerification(const std::string& taskName) override;

private:
    PowerControl& power_;
    RemoteShutdownContext remote_;
    VerifyTimers& verification_;
};

}  // namespace plandrel
