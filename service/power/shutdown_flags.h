#pragma once

namespace plandrel {

// Flag bits of a local shutdown request, as the schedule's task types have always
// described it (and as the log and the tests speak of it).
namespace shutdown_flag {
constexpr unsigned LogOff = 0;
constexpr unsigned ShutDown = 1;
constexpr unsigned Reboot = 2;
constexpr unsigned Force = 4;
constexpr unsigned PowerOff = 8;
constexpr unsigned ForceIfHung = 16;
}  // namespace shutdown_flag

// Action codes of LocalShutdown's first argument; any other code means log off.
namespace shutdown_action {
constexpr int ShutDown = 1;
constexpr int Reboot = 2;
constexpr int LogOff = 4;
constexpr int PowerOff = 8;
}  // namespace shutdown_action

// Force modes of LocalShutdown's second argument.
namespace force_mode {
constexpr int None = 0;
constexpr int Force = 1;
constexpr int ForceIfHung = 2;
}  // namespace force_mode

// The platform generation the flags are computed for.
struct PlatformVersion {
    bool ntFamily = true;
    int majorVersion = 5;
};

struct ShutdownPlan {
    unsigned flags = 0;
    bool endShellFirst = false;  // the old non-NT log off: end the shell before asking
};

// Pure: the flags for an action code and a force mode on the given platform generation.
ShutdownPlan ComputeShutdownFlags(int action, int force, PlatformVersion version);

}  // namespace plandrel
