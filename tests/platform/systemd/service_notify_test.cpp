/*
 * Plays the receiving end of the notification socket and checks the two messages the service sends
 * there, in their order.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/systemd/service_notify.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

TEST(ServiceNotify, TellsSystemdReadyAndStoppingThroughNotifySocket) {
    testing::TempDir dir;
    const auto socketPath = (dir / "notify").string();
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Each recv gives up after five seconds, so a message that never comes fails the test instead
    // of hanging it.
    timeval timeout{5, 0};
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
    NotifyServiceReady();
    NotifyServiceStopping();
    ::unsetenv("NOTIFY_SOCKET");

    // Every recv takes one datagram, so READY and STOPPING stay apart. Reading one byte less than
    // the buffer holds leaves the terminating zero that EXPECT_STREQ needs.
    char buffer[256] = {};
    ASSERT_GT(::recv(listener, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_STREQ(buffer, "READY=1");
    std::memset(buffer, 0, sizeof buffer);
    ASSERT_GT(::recv(listener, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_STREQ(buffer, "STOPPING=1");
    ::close(listener);
}

}  // namespace
}  // namespace plandrel
