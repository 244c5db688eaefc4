#pragma once
#include "platform/power/power_control.h"
#include "common/result.h"
#include "service/power/shutdown_flags.h"

namespace plandrel {

// Ends the session or the machine the service runs on.

// Computes the flags for (action, force) and has `power` carry them out: the reboot bit
// reboots, the power-off bit powers off, a plain shut down halts, no bit logs the active
// user off. ok when the system accepted the request (it then acts on its own).
Result LocalShutdown(int action, int force, PowerControl& power);

// Carries out already computed flags.
Result ExecuteShutdownFlags(unsigned flags, PowerControl& power);

}  // namespace plandrel
