#pragma once
#include <QProcess>
#include <QStringList>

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
// Blocks the calling thread; the service uses RemoteCommandRun instead.
Result<> RunRemoteCommand(const SshSettings& settings, const std::string& host,
                               const std::string& remoteCommand, const std::function<bool()>& abandon = {});

// The pieces both ways of running ssh share: its arguments after the program name, and
// the words for each way a request ends.
QStringList SshProgramArguments(const SshSettings& settings, const std::string& host, const std::string& remoteCommand);
Result<> SshStartFailure(const SshSettings& settings, const QProcess& ssh);
Result<> SshTimedOut(const SshSettings& settings);
Result<> SshStopped(const SshSettings& settings);
// After ssh exited: success on status 0, else its first stderr line or its status.
Result<> SshOutcome(const SshSettings& settings, QProcess& ssh);

}  // namespace plandrel
