#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/ssh/ssh_settings.h"

namespace plandrel {

// The argument vector (program first) that runs `remoteCommand` on `host`: batch mode (no
// password prompt), the connect timeout, the extra options, then "--" so that a host name
// beginning with "-" cannot pass for an option.
std::vector<std::string> SshArguments(const SshSettings& settings, const std::string& host,
                                      const std::string& remoteCommand);

// Runs the ssh client directly (no local shell) and waits for it. Success when it exits
// with 0; otherwise the first line ssh wrote to stderr, or its exit status. `abandon` is
// asked while waiting (a few times a second): once it says yes, ssh is killed and the
// request fails, so that a stopping service does not wait out the overall timeout.
Result RunRemoteCommand(const SshSettings& settings, const std::string& host, const std::string& remoteCommand,
                        const std::function<bool()>& abandon = {});

}  // namespace plandrel
