#pragma once
// What the service and its spawn helper say to each other over their socket pair (a
// stream). A request is a frame: its length (4 bytes, host order), one byte of flags,
// then NUL-ended strings: the executable, the working directory and each argument. A
// reply is a fixed 8 bytes, the pid and the errno of the start; a captured start's read
// end travels with its reply (SCM_RIGHTS). Replies come in the order of the requests.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/program_spawn.h"

namespace plandrel {

// Far above anything execve takes; a longer frame means the stream is broken.
constexpr std::uint32_t kLongestSpawnFrame = 8u << 20;

struct SpawnReply {
    std::int32_t pid = -1;
    std::int32_t error = 0;
};
static_assert(sizeof(SpawnReply) == 8);

// The whole frame, length first.
std::string EncodeSpawnRequest(const SpawnPlan& plan);

// The first frame of `bytes`, and how many bytes it took; none while it is incomplete.
struct DecodedRequest {
    SpawnPlan plan;
    std::size_t used = 0;
};
enum class FrameState { Incomplete, Complete, Broken };
FrameState DecodeSpawnRequest(std::string_view bytes, DecodedRequest& decoded);

}  // namespace plandrel
