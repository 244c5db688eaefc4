#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/icmp/echo_status.h"

namespace plandrel {

// What one ICMP echo request came back with.
struct EchoOutcome {
    std::uint32_t status = echo_status::GeneralFailure;
    std::uint32_t roundTripMs = 0;
    std::uint32_t replyAddress = 0;  // IPv4, network byte order
    std::uint8_t ttl = 0;
    std::uint8_t tos = 0;
    std::vector<std::uint8_t> data;  // the echoed payload
    bool viaDatagramSocket = false;  // which of the two socket kinds carried it
};

// Sends one echo request and waits for its answer. The verification takes this as a
// parameter so that its tests decide what the "network" answers.
class EchoSender {
public:
    virtual ~EchoSender() = default;
    virtual EchoOutcome sendEcho(std::uint32_t address, std::span<const std::uint8_t> payload,
                                 std::chrono::milliseconds timeout) = 0;
};

// The real thing: an unprivileged ICMP datagram socket where net.ipv4.ping_group_range
// admits us, a raw socket (root) otherwise.
class IcmpEchoSender final : public EchoSender {
public:
    EchoOutcome sendEcho(std::uint32_t address, std::span<const std::uint8_t> payload,
                         std::chrono::milliseconds timeout) override;
};

}  // namespace plandrel
