#pragma once
#include "platform/power_control.h"
#include "platform/request_result.h"
#include "service/shutdown_flags.h"

namespace plandrel {

// MShutdown: ends the session or the machine the service runs on.

// Computes the flags for (action, force) and has `power` carry them out: the reboot bit
// reboots, the power-off bit powers off, a plain shut down halts, no bit logs the active
// user off. ok when the system accepted the request (it then acts on its own).
RequestResult LocalShutdown(int action, int force, PowerControl& power);

// Carries out already computed flags.
RequestResult ExecuteShutdownFlags(unsigned flags, PowerControl& power);

// On Linux the questions of the old platform split have one answer: the service is of the
// current generation, so the modern flags (force-if-hung known) apply.
bool IsWindowsNT();
bool IsWindows2000OrLater();
PlatformVersion RunningPlatformVersion();

// Nothing to do on Linux: the service runs as root and logind needs no token privilege.
void EnableShutdownPrivilege();
// Nothing to do on Linux: there is no shell process that a log off would have to end
// first, and the computed plan never asks for it on this platform.
void KillShellProcess();

}  // namespace plandrel
