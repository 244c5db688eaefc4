#pragma once
#include <cstdint>
#include <optional>

namespace plandrel {

// The echo status that an ICMP error message (type, code) about our request stands for;
// nothing for a type that is no error report about a request (echo reply, echo request).
std::optional<std::uint32_t> EchoStatusForIcmpError(int type, int code);

// The echo status for a sendto() that failed with `err` (the kernel knew at once that
// the address cannot be reached).
std::uint32_t EchoStatusForSendErrno(int err);

}  // namespace plandrel
