#include "service/power/local_shutdown.h"

namespace plandrel {

Result ExecuteShutdownFlags(unsigned flags, PowerControl& power) {
    // Both force kinds become "ignore inhibitors", the nearest logind has; closing
    // applications without asking (or only hung ones) is no choice a Linux session offers.
    const bool force = (flags & (shutdown_flag::Force | shutdown_flag::ForceIfHung)) != 0;
    if (flags & shutdown_flag::Reboot) return power.requestPowerAction(PowerAction::Reboot, force);
    if (flags & shutdown_flag::PowerOff) return power.requestPowerAction(PowerAction::PowerOff, force);
    if (flags & shutdown_flag::ShutDown) return power.requestPowerAction(PowerAction::Halt, force);
    // Logind ends a session without a force choice: its processes get SIGTERM either way.
    return power.terminateActiveSession();
}

Result LocalShutdown(int action, int force, PowerControl& power) {
    // Linux is of the current generation: the modern flags apply and no shell has to be
    // ended before a log off.
    return ExecuteShutdownFlags(ComputeShutdownFlags(action, force, PlatformVersion{}).flags, power);
}

}  // namespace plandrel
