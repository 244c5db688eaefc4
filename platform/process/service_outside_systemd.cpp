/*
 * Judges from the runtime directory alone whether a service is alive: it first tries to connect to
 * the control socket, then asks whether the service lock is held. The probe sends nothing and
 * closes its descriptor at once.
 */
#include "platform/process/service_outside_systemd.h"

#include <sys/socket.h>
#include <unistd.h>

#include "common/control_protocol.h"
#include "common/install_locations.h"
#include "common/unix_socket_address.h"
#include "platform/process/service_instance_lock.h"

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

}  // namespace

bool ServiceRunsInDirectory(const std::filesystem::path& programDir) {
    const auto runtime = RuntimeDirectory(programDir);
    // The lock is asked only when the socket gives no answer, which covers a process that holds it
    // without accepting connections.
    return SocketAnswers(runtime / kControlSocketName) || ServiceLockHeld(runtime / kServiceLockFileName);
}

}  // namespace plandrel
