/*
 * Checks two rules behind a remote shutdown: how notice and message become the command for the
 * target, and which names count as this computer.
 */
#include <gtest/gtest.h>

#include "service/power/remote_shutdown.h"
#include "service/power/remote_shutdown_command.h"

namespace plandrel {
namespace {

TEST(RemoteShutdownCommand, NoticeIsRoundedUpToWholeMinutes) {
    const std::pair<int, int> cases[] = {{60, 1}, {61, 2}, {1, 1}, {0, 0}, {-5, 0}, {120, 2}, {3599, 60}};
    // Seconds are divided by 60 and rounded up, and negative values become zero: 61 gives 2, -5
    // gives 0.
    for (const auto& [seconds, minutes] : cases) EXPECT_EQ(NoticeMinutes(seconds), minutes) << seconds;
    // A single quote closes the quoted text, follows escaped, and the quoting opens again; an
    // empty message adds no argument.
    EXPECT_EQ(RemoteShutdownCommand(true, 60, "it's"), "shutdown -r +1 'it'\\''s'");
    EXPECT_EQ(RemoteShutdownCommand(false, 0, ""), "shutdown -h +0");
}

TEST(RemoteShutdownTarget, LocalNamesMatchWithoutRegardToCase) {
    const std::vector<std::string> local = {"Werk-PC", "werk-pc.example.org"};
    EXPECT_TRUE(IsLocalComputer("WERK-PC", local));
    EXPECT_TRUE(IsLocalComputer("werk-pc", local));
    EXPECT_TRUE(IsLocalComputer("Werk-PC.Example.Org", local));
    EXPECT_FALSE(IsLocalComputer("werk-pc2", local));
    EXPECT_FALSE(IsLocalComputer("", local));
    EXPECT_EQ(GetLocalComputerName().find('.'), std::string::npos);
    // An ordinary target name asks no name service, and the short name always counts.
    EXPECT_TRUE(IsLocalComputer(GetLocalComputerName(), LocalNamesFor(GetLocalComputerName())));
    EXPECT_FALSE(IsLocalComputer("127.0.0.1", LocalNamesFor("127.0.0.1")));
}

}  // namespace
}  // namespace plandrel
