#include "service/m_shutdown.h"

namespace plandrel {

bool IsWindowsNT() { return true; }

bool IsWindows2000OrLater() { return true; }

PlatformVersion RunningPlatformVersion() { return {IsWindowsNT(), IsWindows2000OrLater() ? 5 : 4}; }

void EnableShutdownPrivilege() {}

void KillShellProcess() {}

RequestResult ExecuteShutdownFlags(unsigned flags, PowerControl& power) {
    // Both force kinds become "ignore inhibitors", the nearest logind has; closing
    // applications without asking (or only hung ones) is no choice a Linux session offers.
    const bool force = (flags & (shutdown_flag::Force | shutdown_flag::ForceIfHung)) != 0;
    if (flags & shutdown_flag::Reboot) return power.requestPowerAction(PowerAction::Reboot, force);
    if (flags & shutdown_flag::PowerOff) return power.requestPowerAction(PowerAction::PowerOff, force);
    if (flags & shutdown_flag::ShutDown) return power.requestPowerAction(PowerAction::Halt, force);
    // Logind ends a session without a force choice: its processes get SIGTERM either way.
    return power.terminateActiveSession();
}

RequestResult LocalShutdown(int action, int force, PowerControl& power) {
    if (IsWindowsNT()) EnableShutdownPrivilege();
    const ShutdownPlan plan = ComputeShutdownFlags(action, force, RunningPlatformVersion());
    if (plan.endShellFirst) KillShellProcess();
    return ExecuteShutdownFlags(plan.flags, power);
}

}  // namespace plandrel
