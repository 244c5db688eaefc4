#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/icmp/echo_sender.h"

namespace plandrel {

// One ICMP echo to a computer and the texts of its outcome.

// The reply record of one echo request.
struct EchoReply {
    std::uint32_t address = 0;  // who answered, IPv4 network byte order
    std::uint32_t status = 0;   // echo_status code
    std::uint32_t roundTripTime = 0;  // milliseconds
    std::uint16_t dataSize = 0;
    std::uint8_t ttl = 0;
    std::uint8_t tos = 0;
    std::array<std::uint8_t, 250> data{};
};

// The address of `host` given as dotted IPv4 text or as a name; 0xFFFFFFFF when it
// cannot be resolved.
std::uint32_t ResolveHostAddress(const std::string& host);

// Sends the echo ("brisel", 200 ms) through `sender`. The result is the round-trip time
// after a reply, else the status code negated; `reply` holds the details either way.
// A host that cannot be resolved is not sent anything: its status is 11018 (bad
// destination), where the old routine sent the echo to 255.255.255.255 and could take
// any host's answer on the segment for the target's.
long Ping(const std::string& host, EchoReply& reply, EchoSender& sender);

// The fixed status key of a status code ("unknown  msg returned" for codes outside the
// table). Keys are compared, never shown: the verification's log entry says it in the
// service table's words.
std::string PingStatusText(std::uint32_t code);

}  // namespace plandrel
