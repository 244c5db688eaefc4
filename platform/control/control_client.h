#pragma once
// The client side of the service's control socket, for the command line and the
// configuration program: one request, the replies up to the closing one, with a time
// limit so that a hung service never hangs its caller.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/control_protocol.h"

namespace plandrel {

struct ControlAnswer {
    bool reached = false;           // a service listened on the socket
    bool refused = false;           // the socket exists but this caller may not use it
    std::vector<TaskStatus> tasks;  // the task objects of a "list"
    std::string taskLines;  // instead, when asked for them as they came, each ended by a line break
    std::optional<ControlReply> reply;  // the closing reply; none: the answer broke off

    // This caller may not ask: the socket refused it, or the service said so.
    bool notAllowed() const { return refused || (reply && !reply->ok && reply->error == kErrorNotAllowed); }
};

// `rawTaskLines`: task objects are kept as the lines they came in, not parsed.
ControlAnswer AskService(const std::filesystem::path& socketPath, const ControlRequest& request,
                         std::chrono::milliseconds limit = std::chrono::seconds(5), bool rawTaskLines = false);

}  // namespace plandrel
