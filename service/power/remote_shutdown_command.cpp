/*
 * Builds the shutdown command line for a remote POSIX shell.
 */
#include "service/power/remote_shutdown_command.h"

#include "platform/ssh/shell_quote.h"

namespace plandrel {

int NoticeMinutes(int timeoutSeconds) {
    if (timeoutSeconds <= 0) return 0;
    // Dividing first avoids the overflow that adding 59 could cause near the int maximum; 90 s
    // gives 1 + 1 = 2.
    return timeoutSeconds / 60 + (timeoutSeconds % 60 ? 1 : 0);
}

std::string RemoteShutdownCommand(bool reboot, int timeoutSeconds, const std::string& message) {
    std::string command = reboot ? "shutdown -r +" : "shutdown -h +";
    command += std::to_string(NoticeMinutes(timeoutSeconds));
    if (!message.empty()) command += " " + QuoteForPosixShell(message);
    return command;
}

}  // namespace plandrel
