#pragma once
#include <string>

namespace plandrel {

// The notice in whole minutes that POSIX shutdown understands: the seconds rounded up
// (60 s gives 1, 61 s gives 2), nothing negative.
int NoticeMinutes(int timeoutSeconds);

// The command line the target's shell runs: "shutdown -r +N '<message>'" for a reboot,
// "shutdown -h +N '<message>'" otherwise. The message is one quoted word whatever it holds.
std::string RemoteShutdownCommand(bool reboot, int timeoutSeconds, const std::string& message);

}  // namespace plandrel
