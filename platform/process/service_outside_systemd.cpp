#include "platform/process/service_outside_systemd.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "common/control_protocol.h"
#include "common/install_locations.h"
#include "common/unix_socket_address.h"
#include "platform/systemd/service_unit.h"

namespace plandrel {

namespace {

bool SocketAnswers(const std::filesystem::path& socketFile) {
    const std::optional<sockaddr_un> address = UnixSocketAddress(socketFile);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::close(fd);
    return connected;
}

// The program name of a process, from its command line (readable for every user's
// processes, unlike /proc/<pid>/exe).
std::string ProgramNameOf(pid_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    return std::filesystem::path(first).filename().string();
}

bool PidFileNamesService(const std::filesystem::path& pidFile) {
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return false;
    const auto process = static_cast<pid_t>(pid);
    // EPERM: alive, but another user's (root's) process.
    if (::kill(process, 0) != 0 && errno != EPERM) return false;
    return ProgramNameOf(process) == kServiceName;
}

}  // namespace

bool ServiceRunsInDirectory(const std::filesystem::path& programDir) {
    return SocketAnswers(RuntimeDirectory(programDir) / kControlSocketName) || PidFileNamesService(programDir / kServicePidFileName);
}

}  // namespace plandrel
