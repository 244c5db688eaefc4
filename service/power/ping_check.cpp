/*
 * Resolves a host to an IPv4 address, sends it one echo through the given sender and folds the
 * outcome into a reply record and a signed result. Ping() goes through ResolveHostAddress() first
 * and sends nothing if that fails. PingStatusText() is applied separately by the caller to the
 * status left in the record.
 */
#include "service/power/ping_check.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>

namespace plandrel {
namespace {

constexpr std::uint32_t kUnresolved = 0xFFFFFFFFu;
constexpr std::uint8_t kPayload[] = {'b', 'r', 'i', 's', 'e', 'l'};
constexpr std::chrono::milliseconds kEchoTimeout{200};

}  // namespace

std::uint32_t ResolveHostAddress(const std::string& host) {
    const in_addr_t dotted = ::inet_addr(host.c_str());
    if (dotted != kUnresolved) return dotted;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return kUnresolved;
    // The AF_INET hint is what makes this cast valid. The address is copied out before the list is
    // freed.
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return address;
}

long Ping(const std::string& host, EchoReply& reply, EchoSender& sender) {
    reply = EchoReply{};
    const std::uint32_t address = ResolveHostAddress(host);
    if (address == kUnresolved) {
        reply.status = echo_status::BadDestination;
        // Converted to long before negating, since negating the unsigned status would wrap; the
        // result here is -11018.
        return -long(reply.status);
    }
    const EchoOutcome outcome = sender.sendEcho(address, kPayload, kEchoTimeout);
    reply.address = outcome.replyAddress;
    reply.status = outcome.status;
    reply.roundTripTime = outcome.roundTripMs;
    reply.ttl = outcome.ttl;
    reply.tos = outcome.tos;
    // At most 250 bytes fit the record: a reply of 300 is cut to 250, and dataSize tells how many
    // are valid.
    reply.dataSize = std::uint16_t(std::min(outcome.data.size(), reply.data.size()));
    std::copy_n(outcome.data.begin(), reply.dataSize, reply.data.begin());
    // A reply in under a millisecond may give 0, so success is a result of zero or more, not just
    // a positive one.
    return reply.status == echo_status::Success ? long(reply.roundTripTime) : -long(reply.status);
}

std::string PingStatusText(std::uint32_t code) {
    static const std::map<std::uint32_t, const char*> texts = {
        {0, "ip success"},
        {200, "ping timeout"},
        {11001, "ip buf too_small"},
        {11002, "ip dest net unreachable"},
        {11003, "ip dest host unreachable"},
        {11004, "ip dest prot unreachable"},
        {11005, "ip dest port unreachable"},
        {11006, "ip no resources"},
        {11007, "ip bad option"},
        {11008, "ip hw_error"},
        {11009, "ip packet too_big"},
        {11010, "ip req timed out"},
        {11011, "ip bad req"},
        {11012, "ip bad route"},
        {11013, "ip ttl expired transit"},
        {11014, "ip ttl expired reassem"},
        {11015, "ip param_problem"},
        {11016, "ip source quench"},
        {11017, "ip option too_big"},
        {11018, "ip bad destination"},
        {11019, "ip addr deleted"},
        {11020, "ip spec mtu change"},
        {11021, "ip mtu_change"},
        {11022, "ip unload"},
        {11023, "ip addr added"},
        {11050, "ip general failure"},
        {11255, "ip pending"},
    };
    const auto it = texts.find(code);
    return it == texts.end() ? "unknown  msg returned" : it->second;
}

}  // namespace plandrel
