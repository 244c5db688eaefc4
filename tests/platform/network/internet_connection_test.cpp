/*
 * Gives HasDefaultRoute the text of the kernel's IPv4 and IPv6 route tables and checks which rows
 * count as a connection. A usable default route in either table is enough, and two empty texts
 * mean none.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/network/internet_connection.h"

namespace plandrel {
namespace {

TEST(HasDefaultRoute, OnlyAUsableDefaultRouteCounts) {
    const std::string v4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Destination and mask are both zero, and flags 0003 combine "up" (1) with "gateway" (2).
    const std::string v4Default = v4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string v4Subnet = v4Header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // Same route, but flags 0002 lack the "up" bit.
    const std::string v4Down = v4Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string zero(32, '0');
    const std::string v6Default = zero + " 00 " + zero + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
    // This row also has an all-zero destination and prefix length 00, so only its flags and the
    // loopback device set it apart from a real default route.
    const std::string v6Reject = zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       lo\n";
    struct Case {
        std::string v4, v6;
        bool connected;
    };
    for (const Case& c : {Case{v4Default, "", true}, Case{v4Subnet, "", false}, Case{v4Down, "", false},
                          Case{v4Header, v6Default, true}, Case{v4Subnet, v6Reject, false}, Case{"", "", false}}) {
        EXPECT_EQ(HasDefaultRoute(c.v4, c.v6), c.connected) << c.v4 << c.v6;
    }
}

}  // namespace
}  // namespace plandrel
