/*
 * Resolves a host to an IPv4 address, sends one echo request through the given sender and copies
 * the outcome into the caller's reply. The result's sign tells success from failure.
 */
#include "service/m_ping_mod.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace plandrel {
namespace {

constexpr std::uint32_t kUnresolved = 0xFFFFFFFFu;
constexpr std::uint8_t kPayload[] = {'b', 'r', 'i', 's', 'e', 'l'};
constexpr std::chrono::milliseconds kEchoTimeout{200};

}  // namespace

bool SocketsInitialize() { return true; }

void SocketsCleanup() {}

std::uint32_t ResolveHostAddress(const std::string& host) {
    if (!SocketsInitialize()) return 0;
    const in_addr_t dotted = ::inet_addr(host.c_str());
    if (dotted != kUnresolved) return dotted;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return kUnresolved;
    // Only the first result is used, copied out before the list is freed and kept in network byte
    // order.
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return address;
}

long Ping(const std::string& host, EchoReply& reply, EchoSender& sender) {
    reply = EchoReply{};
    const std::uint32_t address = ResolveHostAddress(host);
    if (address == kUnresolved) {
        reply.status = echo_status::BadDestination;
        SocketsCleanup();
        return -long(reply.status);
    }
    const EchoOutcome outcome = sender.sendEcho(address, kPayload, kEchoTimeout);
    reply.address = outcome.replyAddress;
    reply.status = outcome.status;
    reply.roundTripTime = outcome.roundTripMs;
    reply.ttl = outcome.ttl;
    reply.tos = outcome.tos;
    // Echoed data longer than the reply's buffer is cut to fit, and dataSize counts only the bytes
    // kept.
    reply.dataSize = std::uint16_t(std::min(outcome.data.size(), reply.data.size()));
    std::copy_n(outcome.data.begin(), reply.dataSize, reply.data.begin());
    SocketsCleanup();
    // A round trip of 12 returns 12 and a failure status of 5 returns -5; 0 can be a success, so
    // callers must not take it for a failure.
    return reply.status == echo_status::Success ? long(reply.roundTripTime) : -long(reply.status);
}

}  // namespace plandrel
