#pragma once
#include <chrono>
#include <string>

#include "platform/request_result.h"

namespace plandrel {

enum class PowerAction { Reboot, PowerOff, Halt };

// What the service asks of the machine it runs on: end it, end the user's session, or
// schedule its end with a notice. Logind carries this out for real; tests count calls.
class PowerControl {
public:
    virtual ~PowerControl() = default;

    // skipInhibitors: close down even when a program holds a shutdown inhibitor (the
    // "force" of a task).
    virtual RequestResult requestPowerAction(PowerAction action, bool skipInhibitors) = 0;
    virtual RequestResult terminateActiveSession() = 0;
    virtual RequestResult scheduleShutdown(bool reboot, std::chrono::system_clock::time_point when,
                                           const std::string& wallMessage) = 0;
};

}  // namespace plandrel
