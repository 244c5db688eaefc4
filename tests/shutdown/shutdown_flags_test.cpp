/*
 * Runs ComputeShutdownFlags over a table of action, force mode and platform, and compares the
 * flags and whether the shell must end first.
 */
#include <gtest/gtest.h>

#include "service/power/shutdown_flags.h"

namespace plandrel {
namespace {

TEST(ShutdownFlags, DispatcherCallsPerPlatformGeneration) {
    struct Case {
        PlatformVersion version;
        int action;
        int force;
        unsigned flags;
        bool endShellFirst;
    };
    // The last two share major version 4, so only the family flag tells them apart.
    const PlatformVersion modern{true, 5}, nt4{true, 4}, oldFamily{false, 4};
    // Force mode 2 adds 16 on the modern platform and 4 on the others: action 2 gives 3 + 16 = 19
    // or 3 + 4 = 7. Mode 1 adds 4, mode 0 nothing. Only the forced logoff of the old family ends
    // the shell first.
    const Case cases[] = {
        // the dispatcher's Logoff, Reboot, Power off (force mode 2)
        {modern, 4, 2, 16, false}, {modern, 2, 2, 19, false}, {modern, 8, 2, 25, false},
        {nt4, 4, 2, 4, false},     {nt4, 2, 2, 7, false},     {nt4, 8, 2, 13, false},
        {oldFamily, 4, 2, 4, true}, {oldFamily, 2, 2, 7, false}, {oldFamily, 8, 2, 13, false},
        // codes outside the table log off; plain shut down; explicit force
        {modern, 5, 2, 16, false}, {modern, 0, 0, 0, false}, {modern, 1, 0, 1, false},
        {modern, 2, 1, 7, false},  {modern, 8, 0, 9, false}, {oldFamily, 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nt=" << c.version.ntFamily << " major=" << c.version.majorVersion
                                          << " action=" << c.action << " force=" << c.force);
        const ShutdownPlan plan = ComputeShutdownFlags(c.action, c.force, c.version);
        EXPECT_EQ(plan.flags, c.flags);
        EXPECT_EQ(plan.endShellFirst, c.endShellFirst);
    }
}

}  // namespace
}  // namespace plandrel
