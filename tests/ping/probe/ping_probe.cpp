// Pings inside a network namespace of its own, set up as the arguments say, and prints
// what came back:  status=<code> text=<status text> datagram=<0|1> data=<echoed bytes>
//
//   ping_probe [--lo-up] [--widen-ping-range] [--ignore-echo] [--reject-echo] <host>
//
// Exit 77 when the kernel refuses a new network namespace (the caller skips), 2 when the
// namespace cannot be set up, 0 otherwise.
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "service/power/ping_check.h"

extern char** environ;

namespace {

bool writeSysctl(const char* path, const char* value) {
    std::ofstream file(path);
    file << value;
    file.close();
    return bool(file);
}

bool bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

// Echo requests are answered with "host unreachable" by the namespace's own firewall.
bool rejectEchoRequests() {
    char nft[] = "nft";
    char dashF[] = "-f";
    char file[] = "/dev/stdin";
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    char* argv[] = {nft, dashF, file, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "nft", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    const char rules[] =
        "table ip probe {\n"
        "  chain input { type filter hook input priority 0; icmp type echo-request reject with icmp type "
        "host-unreachable; }\n"
        "}\n";
    const bool written = spawned == 0 && ::write(pipeFds[1], rules, sizeof rules - 1) == ssize_t(sizeof rules - 1);
    ::close(pipeFds[1]);
    int status = 0;
    return written && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Passes the echo on and remembers which socket kind carried it.
class NotingSender : public plandrel::EchoSender {
public:
    plandrel::EchoOutcome sendEcho(std::uint32_t address, std::span<const std::uint8_t> payload,
                                   std::chrono::milliseconds timeout) override {
        plandrel::EchoOutcome outcome = real_.sendEcho(address, payload, timeout);
        viaDatagramSocket = outcome.viaDatagramSocket;
        return outcome;
    }
    bool viaDatagramSocket = false;

private:
    plandrel::IcmpEchoSender real_;
};

}  // namespace

int main(int argc, char** argv) {
    bool loUp = false, widen = false, ignore = false, reject = false;
    std::string host;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lo-up") loUp = true;
        else if (arg == "--widen-ping-range") widen = true;
        else if (arg == "--ignore-echo") ignore = true;
        else if (arg == "--reject-echo") reject = true;
        else host = arg;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        std::printf("no network namespace: %s\n", std::strerror(errno));
        return 77;
    }
    if (loUp && !bringLoopbackUp()) return std::puts("cannot bring lo up"), 2;
    if (widen && !writeSysctl("/proc/sys/net/ipv4/ping_group_range", "0 2147483647")) {
        return std::puts("cannot widen ping_group_range"), 2;
    }
    if (ignore && !writeSysctl("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) {
        return std::puts("cannot set icmp_echo_ignore_all"), 2;
    }
    if (reject && !rejectEchoRequests()) return std::puts("cannot install the nftables rule"), 2;

    NotingSender sender;
    plandrel::EchoReply reply;
    plandrel::Ping(host, reply, sender);
    std::printf("status=%u text=%s datagram=%d data=%.*s\n", reply.status, plandrel::PingStatusText(reply.status).c_str(),
                sender.viaDatagramSocket ? 1 : 0, int(reply.dataSize), reinterpret_cast<const char*>(reply.data.data()));
    return 0;
}
