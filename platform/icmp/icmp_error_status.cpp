/*
 * Translates reports about a failed echo request into the status numbers of echo_status. ICMP
 * messages go through EchoStatusForIcmpError, which hands type 3 to unreachableStatus because
 * there the code decides; errno values go through EchoStatusForSendErrno. The functions are plain
 * lookups without shared state.
 */
#include "platform/icmp/icmp_error_status.h"

#include <cerrno>

#include "platform/icmp/echo_status.h"

namespace plandrel {
namespace {

constexpr int kSourceQuench = 4;
constexpr int kDestUnreachable = 3;
constexpr int kTimeExceeded = 11;
constexpr int kParameterProblem = 12;

std::uint32_t unreachableStatus(int code) {
    switch (code) {
        case 0:   // net unreachable
        case 6:   // net unknown
        case 9:   // net administratively prohibited
        case 11:  // net unreachable for type of service
            return echo_status::DestNetUnreachable;
        case 2: return echo_status::DestProtUnreachable;
        case 3: return echo_status::DestPortUnreachable;
        case 4: return echo_status::PacketTooBig;  // fragmentation needed
        case 5: return echo_status::BadRoute;      // source route failed
        default: return echo_status::DestHostUnreachable;  // 1, 7, 8, 10, 12 to 15
    }
}

}  // namespace

std::optional<std::uint32_t> EchoStatusForIcmpError(int type, int code) {
    switch (type) {
        case kDestUnreachable: return unreachableStatus(code);
        // Code 1 means that reassembling fragments took too long; code 0 and unknown codes count
        // as a TTL that ran out on the way.
        case kTimeExceeded: return code == 1 ? echo_status::TtlExpiredReassem : echo_status::TtlExpiredTransit;
        case kParameterProblem: return echo_status::ParamProblem;
        case kSourceQuench: return echo_status::SourceQuench;
        // The empty result lets a receive loop skip the message and keep waiting.
        default: return std::nullopt;
    }
}

std::uint32_t EchoStatusForSendErrno(int err) {
    switch (err) {
        case ENETUNREACH: return echo_status::DestNetUnreachable;
        case EHOSTUNREACH: return echo_status::DestHostUnreachable;
        case ENOBUFS:
        case ENOMEM: return echo_status::NoResources;
        case EMSGSIZE: return echo_status::PacketTooBig;
        // Permission errors from opening the socket end here too: EPERM gives 11050.
        default: return echo_status::GeneralFailure;
    }
}

}  // namespace plandrel
