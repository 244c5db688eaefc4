#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/icmp/echo_sender.h"
#include "platform/icmp/icmp_error_status.h"

namespace plandrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kMaxEchoedData = 250;  // the reply record's data area
// ICMP_FILTER of <linux/icmp.h>, whose struct names clash with <netinet/ip_icmp.h>.
constexpr int kIcmpFilterOption = 1;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { if (fd_ >= 0) ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int openIcmpSocket(bool& datagram) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        datagram = true;
        const int on = 1;
        // Datagram sockets hear of ICMP errors only through the error queue.
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        return fd;
    }
    // ping_group_range leaves us out (its default "1 0" even leaves out root): the raw
    // socket is what root can always use.
    datagram = false;
    return ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

std::uint16_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2) sum += std::uint32_t(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return htons(std::uint16_t(~sum));
}

std::uint16_t readU16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

struct Request {
    std::uint16_t id;
    std::uint16_t sequence;
};

// Does the ICMP message at `icmp` (of `size` bytes) carry our echo request (an error
// report quotes the offending IP header and the first 8 bytes of our ICMP header)?
bool quotesOurRequest(const std::uint8_t* icmp, std::size_t size, const Request& request, bool checkId) {
    if (size < kIcmpHeaderSize + 20) return false;
    const std::uint8_t* innerIp = icmp + kIcmpHeaderSize;
    const std::size_t innerHeader = std::size_t(innerIp[0] & 0x0f) * 4;
    if (innerHeader < 20 || size < kIcmpHeaderSize + innerHeader + kIcmpHeaderSize) return false;
    const std::uint8_t* inner = innerIp + innerHeader;
    return inner[0] == ICMP_ECHO && (!checkId || readU16(inner + 4) == request.id) &&
           readU16(inner + 6) == request.sequence;
}

std::uint32_t elapsedMs(Clock::time_point since) {
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One received datagram; true when it settles the request (outcome filled).
bool takeMessage(const std::uint8_t* buffer, std::size_t size, bool datagram, std::uint8_t ttlFromCmsg,
                 const Request& request, Clock::time_point sent, EchoOutcome& outcome, std::uint32_t source) {
    const std::uint8_t* icmp = buffer;
    std::size_t icmpSize = size;
    std::uint8_t ttl = ttlFromCmsg;
    std::uint8_t tos = 0;
    if (!datagram) {  // raw sockets see the IP header too
        if (size < 20) return false;
        const std::size_t header = std::size_t(buffer[0] & 0x0f) * 4;
        if (header < 20 || size < header + kIcmpHeaderSize) return false;
        tos = buffer[1];
        ttl = buffer[8];
        icmp = buffer + header;
        icmpSize = size - header;
    }
    if (icmpSize < kIcmpHeaderSize) return false;

    if (icmp[0] == ICMP_ECHOREPLY) {
        // The kernel hands a datagram socket only its own replies and sets their id itself.
        if ((!datagram && readU16(icmp + 4) != request.id) || readU16(icmp + 6) != request.sequence) return false;
        outcome.status = echo_status::Success;
        outcome.roundTripMs = elapsedMs(sent);
        outcome.replyAddress = source;
        outcome.ttl = ttl;
        outcome.tos = tos;
        const std::size_t dataSize = std::min(icmpSize - kIcmpHeaderSize, kMaxEchoedData);
        outcome.data.assign(icmp + kIcmpHeaderSize, icmp + kIcmpHeaderSize + dataSize);
        return true;
    }
    const auto status = EchoStatusForIcmpError(icmp[0], icmp[1]);
    if (!status || !quotesOurRequest(icmp, icmpSize, request, !datagram)) return false;
    outcome.status = *status;
    outcome.roundTripMs = elapsedMs(sent);
    outcome.replyAddress = source;
    outcome.ttl = ttl;
    outcome.tos = tos;
    return true;
}

// A datagram socket's ICMP error (from the error queue); true when it was about us.
bool takeQueuedError(int fd, const Request& request, Clock::time_point sent, EchoOutcome& outcome) {
    std::uint8_t quoted[576];
    alignas(cmsghdr) std::uint8_t control[512];
    iovec iov{quoted, sizeof quoted};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
        sock_extended_err err;
        std::memcpy(&err, CMSG_DATA(c), sizeof err);
        // The queue returns our own packet: its sequence tells whether this is ours.
        if (got >= ssize_t(kIcmpHeaderSize) && readU16(quoted + 6) != request.sequence) return false;
        std::uint32_t source = 0;
        const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(
            reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))));
        if (offender->sin_family == AF_INET) source = offender->sin_addr.s_addr;
        if (err.ee_origin == SO_EE_ORIGIN_ICMP) {
            const auto status = EchoStatusForIcmpError(err.ee_type, err.ee_code);
            outcome.status = status.value_or(echo_status::GeneralFailure);
        } else {
            outcome.status = EchoStatusForSendErrno(int(err.ee_errno));
        }
        outcome.roundTripMs = elapsedMs(sent);
        outcome.replyAddress = source;
        return true;
    }
    return false;
}

std::atomic<std::uint16_t> nextSequence{1};

}  // namespace

EchoOutcome IcmpEchoSender::sendEcho(std::uint32_t address, std::span<const std::uint8_t> payload,
                                     std::chrono::milliseconds timeout) {
    EchoOutcome outcome;
    bool datagram = false;
    Socket socket(openIcmpSocket(datagram));
    outcome.viaDatagramSocket = datagram;
    if (socket.fd() < 0) {
        outcome.status = EchoStatusForSendErrno(errno);
        return outcome;
    }
    if (!datagram) {
        // A raw socket sees every ICMP message of the host; let only the kinds that can
        // answer a request through.
        std::uint32_t filter = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_TIME_EXCEEDED) |
                        (1u << ICMP_PARAMETERPROB) | (1u << ICMP_SOURCE_QUENCH));
        ::setsockopt(socket.fd(), SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
    }

    // On a raw socket the id tells our replies from those of other programs' pings.
    const Request request{std::uint16_t(::getpid() & 0xffff), nextSequence.fetch_add(1)};
    std::vector<std::uint8_t> packet(kIcmpHeaderSize + payload.size(), 0);
    packet[0] = ICMP_ECHO;
    packet[4] = std::uint8_t(request.id >> 8);
    packet[5] = std::uint8_t(request.id);
    packet[6] = std::uint8_t(request.sequence >> 8);
    packet[7] = std::uint8_t(request.sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + kIcmpHeaderSize);
    const std::uint16_t sum = checksum(packet.data(), packet.size());
    std::memcpy(packet.data() + 2, &sum, sizeof sum);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    const Clock::time_point sent = Clock::now();
    if (::sendto(socket.fd(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof target) < 0) {
        outcome.status = EchoStatusForSendErrno(errno);
        return outcome;
    }

    const Clock::time_point deadline = sent + timeout;
    std::uint8_t buffer[1500];
    alignas(cmsghdr) std::uint8_t control[256];
    // Other hosts' traffic (raw socket) or stale answers can arrive before ours; the
    // deadline bounds the loop.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if ((pfd.revents & POLLERR) && datagram) {
            if (takeQueuedError(socket.fd(), request, sent, outcome)) return outcome;
            continue;
        }
        if (!(pfd.revents & POLLIN)) continue;
        sockaddr_in from{};
        iovec iov{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket.fd(), &msg, MSG_DONTWAIT);
        if (got < 0) continue;
        std::uint8_t ttl = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int value = 0;
                std::memcpy(&value, CMSG_DATA(c), sizeof value);
                ttl = std::uint8_t(value);
            }
        }
        if (takeMessage(buffer, std::size_t(got), datagram, ttl, request, sent, outcome, from.sin_addr.s_addr)) {
            return outcome;
        }
    }
    outcome.status = echo_status::ReqTimedOut;
    outcome.roundTripMs = 0;
    return outcome;
}

}  // namespace plandrel
