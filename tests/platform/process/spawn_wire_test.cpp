/*
 * Checks the framing of spawn requests without starting a program: plans are encoded, joined or
 * cut short, and decoded again. The decoder has three answers, and the tests keep them apart: a
 * complete frame with the count of bytes it used, an incomplete one that waits for more, and a
 * broken one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/process/spawn_wire.h"

namespace plandrel {
namespace {

// Puts a length in host byte order before the body without checking it against the body, so a case
// can announce more than it carries.
std::string Frame(std::uint32_t length, const std::string& body) {
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + body;
}

TEST(SpawnWire, ARequestComesBackAsItWasAndTwoFramesApart) {
    const SpawnPlan plan{"/usr/bin/prog", {"/usr/bin/prog", "two words", "", "ümlaut"}, "/var/lib/x", true, false};
    const std::string one = EncodeSpawnRequest(plan);
    SpawnPlan second = plan;
    second.visible = false;
    second.capture = true;
    second.argv = {"/usr/bin/prog"};
    const std::string both = one + EncodeSpawnRequest(second);

    DecodedRequest decoded;
    ASSERT_EQ(DecodeSpawnRequest(both, decoded), FrameState::Complete);
    EXPECT_EQ(decoded.used, one.size());
    EXPECT_EQ(decoded.plan.executable, plan.executable);
    EXPECT_EQ(decoded.plan.argv, plan.argv);
    EXPECT_EQ(decoded.plan.workingDirectory, plan.workingDirectory);
    EXPECT_TRUE(decoded.plan.visible);
    EXPECT_FALSE(decoded.plan.capture);
    DecodedRequest next;
    // The first frame's used count is where the second one starts, so a count off by one byte
    // would misread everything after it.
    ASSERT_EQ(DecodeSpawnRequest(std::string_view(both).substr(decoded.used), next), FrameState::Complete);
    EXPECT_EQ(next.plan.argv, second.argv);
    EXPECT_TRUE(next.plan.capture);

    // Every part of a frame waits for the rest.
    for (std::size_t cut = 0; cut < one.size(); ++cut)
        EXPECT_EQ(DecodeSpawnRequest(std::string_view(one).substr(0, cut), decoded), FrameState::Incomplete) << cut;
}

// The last two cases carry a correct length, so the body itself must be refused: six bytes end in
// "/b" without its closing zero, seven close both texts but leave no argument. The second case has
// no body at all and must be refused from its length alone, not wait for the rest.
TEST(SpawnWire, ABrokenFrameIsToldApart) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty body", Frame(0, "")},
        {"beyond the longest", Frame(kLongestSpawnFrame + 1, "")},
        {"unended text", Frame(6, std::string("\0/a\0/b", 6))},
        {"no argv[0]", Frame(7, std::string("\0/a\0/b\0", 7))},
    };
    for (const auto& c : cases) {
        DecodedRequest decoded;
        EXPECT_EQ(DecodeSpawnRequest(c.bytes, decoded), FrameState::Broken) << c.what;
    }
}

}  // namespace
}  // namespace plandrel
