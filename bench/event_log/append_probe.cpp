// The system calls of one ordinary log.xml append, for count_append_syscalls.sh: appends
// the given number of entries to <dir>/log.xml, the measured ones between two getppid()
// calls that strace shows as markers. "warm": this process wrote the log just before
// (the service's ordinary entry); "cold": the first entry of a new process after another
// one wrote the log (a service start).

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/event_log.h"

int main(int argc, char** argv) {
    using namespace plandrel;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR warm|cold COUNT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path log = std::filesystem::path(argv[1]) / kEventLogFileName;
    const bool warm = std::string(argv[2]) == "warm";
    const int count = std::atoi(argv[3]);
    const EventLogEntry entry{"14.12.2026 23:23:15", "Backup", "Ausgeführt"};
    if (warm && !AppendLogEntry(log, entry)) return 1;
    ::syscall(SYS_getppid);
    for (int i = 0; i < count; ++i)
        if (!AppendLogEntry(log, entry)) return 1;
    ::syscall(SYS_getppid);
    return 0;
}
