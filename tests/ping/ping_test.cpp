#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "service/power/ping_check.h"

namespace plandrel {
namespace {

TEST(PingStatusText, EveryCodeOfTheTableAndTheRest) {
    const std::pair<std::uint32_t, const char*> table[] = {
        {0, "ip success"}, {200, "ping timeout"}, {11001, "ip buf too_small"},
        {11002, "ip dest net unreachable"}, {11003, "ip dest host unreachable"},
        {11004, "ip dest prot unreachable"}, {11005, "ip dest port unreachable"}, {11006, "ip no resources"},
        {11007, "ip bad option"}, {11008, "ip hw_error"}, {11009, "ip packet too_big"},
        {11010, "ip req timed out"}, {11011, "ip bad req"}, {11012, "ip bad route"},
        {11013, "ip ttl expired transit"}, {11014, "ip ttl expired reassem"}, {11015, "ip param_problem"},
        {11016, "ip source quench"}, {11017, "ip option too_big"}, {11018, "ip bad destination"},
        {11019, "ip addr deleted"}, {11020, "ip spec mtu change"}, {11021, "ip mtu_change"},
        {11022, "ip unload"}, {11023, "ip addr added"}, {11050, "ip general failure"}, {11255, "ip pending"},
        {1, "unknown  msg returned"}, {11000, "unknown  msg returned"}, {11024, "unknown  msg returned"},
        {0xFFFFFFFFu, "unknown  msg returned"},
    };
    for (const auto& [code, text] : table) EXPECT_EQ(PingStatusText(code), text) << code;
}

TEST(ResolveHostAddress, DottedTextNamesAndTheUnresolvable) {
    EXPECT_EQ(ResolveHostAddress("127.0.0.1"), htonl(0x7f000001));
    EXPECT_EQ(ResolveHostAddress("127.0.0.2"), htonl(0x7f000002));
    EXPECT_EQ(ResolveHostAddress("localhost"), htonl(0x7f000001));  // from /etc/hosts
    EXPECT_EQ(ResolveHostAddress("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(ResolveHostAddress(""), 0xFFFFFFFFu);
}

class CountingSender : public EchoSender {
public:
    EchoOutcome sendEcho(std::uint32_t address, std::span<const std::uint8_t> payload,
                         std::chrono::milliseconds timeout) override {
        ++sent;
        lastAddress = address;
        lastPayload.assign(payload.begin(), payload.end());
        lastTimeout = timeout;
        EchoOutcome outcome;
        outcome.status = echo_status::DestHostUnreachable;
        return outcome;
    }
    int sent = 0;
    std::uint32_t lastAddress = 0;
    std::string lastPayload;
    std::chrono::milliseconds lastTimeout{};
};

// The broadcast address is what an unresolvable name used to be pinged at; any host of
// the segment could have answered for the target.
TEST(Ping, UnresolvableTargetIsNotPingedAtTheBroadcastAddress) {
    CountingSender sender;
    EchoReply reply;
    EXPECT_EQ(Ping("255.255.255.255", reply, sender), -11018);
    EXPECT_EQ(reply.status, 11018u);
    EXPECT_EQ(PingStatusText(reply.status), "ip bad destination");
    EXPECT_EQ(sender.sent, 0);
}

TEST(Ping, SendsTheSixBytePayloadWithTheShortTimeout) {
    CountingSender sender;
    EchoReply reply;
    EXPECT_EQ(Ping("127.0.0.3", reply, sender), -11003);
    EXPECT_EQ(sender.sent, 1);
    EXPECT_EQ(sender.lastAddress, htonl(0x7f000003));
    EXPECT_EQ(sender.lastPayload, "brisel");
    EXPECT_EQ(sender.lastTimeout, std::chrono::milliseconds(200));
    EXPECT_EQ(reply.status, 11003u);
}

// On this host's default ping_group_range ("1 0") the datagram socket is refused even to
// root, so this runs the raw-socket path; the namespace tests below cover the other one.
TEST(IcmpEcho, LoopbackAnswers) {
    IcmpEchoSender sender;
    EchoReply reply;
    const long result = Ping("127.0.0.1", reply, sender);
    ASSERT_EQ(reply.status, 0u) << PingStatusText(reply.status);
    EXPECT_EQ(PingStatusText(reply.status), "ip success");
    EXPECT_GE(result, 0);
    EXPECT_EQ(reply.address, htonl(0x7f000001));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data.data()), reply.dataSize), "brisel");
    EXPECT_GT(reply.ttl, 0);
}

// Runs ping_probe, which pings from a network namespace of its own.
struct ProbeResult {
    int exitCode = -1;
    std::string output;
};

ProbeResult runProbe(const std::string& arguments) {
    ProbeResult result;
    const std::string command = std::string(PING_PROBE_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(IcmpEchoInNamespace, StatusPerSocketKindAndTarget) {
    struct Case {
        const char* what;
        const char* arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"datagram socket, answered", "--lo-up --widen-ping-range 127.0.0.1",
         "status=0 text=ip success datagram=1 data=brisel"},
        {"raw socket, echo ignored", "--lo-up --ignore-echo 127.0.0.1",
         "status=11010 text=ip req timed out datagram=0 data="},
        {"datagram socket, echo ignored", "--lo-up --widen-ping-range --ignore-echo 127.0.0.1",
         "status=11010 text=ip req timed out datagram=1 data="},
        {"raw socket, rejected by the firewall", "--lo-up --reject-echo 127.0.0.1",
         "status=11003 text=ip dest host unreachable datagram=0 data="},
        {"datagram socket, rejected by the firewall", "--lo-up --widen-ping-range --reject-echo 127.0.0.1",
         "status=11003 text=ip dest host unreachable datagram=1 data="},
        {"no route at all", "--lo-up 10.11.12.13", "status=11002 text=ip dest net unreachable datagram=0 data="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeResult probe = runProbe(c.arguments);
        if (probe.exitCode == 77) GTEST_SKIP() << "the kernel forbids network namespaces here: " << probe.output;
        ASSERT_EQ(probe.exitCode, 0) << probe.output;
        EXPECT_EQ(probe.output, std::string(c.expected) + "\n");
    }
}

}  // namespace
}  // namespace plandrel
