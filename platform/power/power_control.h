#pragma once
#include <chrono>
#include <string>

#include "common/result.h"

namespace plandrel {

// What a local task asks of the machine: log the active user off, or reboot, power off
// or halt the machine.
enum class PowerAction { LogOff, Reboot, PowerOff, Halt };

// What the service asks of the machine it runs on: end it, end the user's session, or
// schedule its end with a notice. Logind carries this out for real; tests count calls.
class PowerControl {
public:
    virtual ~PowerControl() = default;

    // skipInhibitors: close down even when a program holds a shutdown inhibitor (the
    // "force" of a task). A log off has no such choice: the session's processes get
    // SIGTERM either way.
    virtual Result<> requestPowerAction(PowerAction action, bool skipInhibitors) = 0;
    virtual Result<> scheduleShutdown(bool reboot, std::chrono::system_clock::time_point when,
                                    const std::string& wallMessage) = 0;
};

}  // namespace plandrel
