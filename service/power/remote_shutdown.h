#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/power/power_control.h"
#include "common/result.h"
#include "platform/ssh/ssh_settings.h"

namespace plandrel {

// Asks a computer of the network (or this one) to reboot or shut down.

// What RemoteShutdown needs from its surroundings.
struct RemoteShutdownContext {
    SshSettings ssh;
    PowerControl* localPower = nullptr;         // for a target that is this computer
    // The names of this computer; unset: asked of the system per request (see LocalNamesFor).
    std::optional<std::vector<std::string>> localNames;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // The application event log (the journal): where a refusal of the local path goes.
    std::function<void(const std::string&)> reportToApplicationLog;
    // True once the service is asked to stop: a request still waiting for ssh is abandoned.
    std::function<bool()> stopping;
};

// What a request comes to: this computer's answer (through logind), or the ssh command
// for another computer.
struct RemoteShutdownPlan {
    std::optional<Result<>> localResult;  // set: the request is already answered
    std::string host;
    std::string command;
};
RemoteShutdownPlan PlanRemoteShutdown(RemoteShutdownContext& context, std::string computer, bool reboot,
                                      bool allowLocal, int timeout, const std::string& message);

// `computer` may start with two backslashes (the old network name form); they are
// dropped. A target that names this computer is shut down through logind when
// allowLocal is set (nothing happens otherwise, result false); any other target is asked
// over ssh. There is no force: neither POSIX shutdown nor logind's scheduled shutdown has
// one.
Result<> RemoteShutdown(RemoteShutdownContext& context, std::string computer, bool reboot = true, bool allowLocal = false,
                      int timeout = 0, const std::string& message = {});

// The computer's name, short form (up to the first dot).
std::string GetLocalComputerName();

// The names of this computer that `computer` could match. The fully qualified name is
// looked up only for a dotted name whose first part is this computer's short name, so
// that an ordinary remote target costs no name service query.
std::vector<std::string> LocalNamesFor(const std::string& computer);

// Case-insensitive: does `computer` name one of `localNames`?
bool IsLocalComputer(const std::string& computer, const std::vector<std::string>& localNames);

}  // namespace plandrel
