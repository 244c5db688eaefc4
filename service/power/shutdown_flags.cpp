/*
 * Translates an action code and a force mode into flag bits, downgrading the mode where the
 * platform lacks it.
 */
#include "service/power/shutdown_flags.h"

namespace plandrel {
namespace {

unsigned baseFlags(int action) {
    switch (action) {
        case shutdown_action::ShutDown: return shutdown_flag::ShutDown;
        // Carries the shut down bit as well (2 | 1 = 3), so readers must test reboot and power off
        // before plain shut down.
        case shutdown_action::Reboot: return shutdown_flag::Reboot | shutdown_flag::ShutDown;
        case shutdown_action::PowerOff: return shutdown_flag::PowerOff | shutdown_flag::ShutDown;
        default: return shutdown_flag::LogOff;
    }
}

}  // namespace

ShutdownPlan ComputeShutdownFlags(int action, int force, PlatformVersion version) {
    ShutdownPlan plan;
    plan.flags = baseFlags(action);
    const bool forceIfHungKnown = version.ntFamily && version.majorVersion > 4;
    int mode = force;
    // Has to precede the tests below: on major version 4, mode 2 becomes 1 and adds 4 instead of
    // 16.
    if (!forceIfHungKnown && mode == force_mode::ForceIfHung) mode = force_mode::Force;
    if (mode == force_mode::Force) plan.flags += shutdown_flag::Force;
    if (mode == force_mode::ForceIfHung) plan.flags += shutdown_flag::ForceIfHung;
    plan.endShellFirst = !version.ntFamily && action == shutdown_action::LogOff && mode == force_mode::Force;
    return plan;
}

}  // namespace plandrel
