/*
 * Checks that signals reach the program as Qt signals from the event loop, not from inside the
 * handler.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/process/signal_watcher.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

TEST(SignalWatcher, TermAndIntArriveInTheEventLoopAsStopRequests) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SignalWatcher watcher;
        ASSERT_TRUE(watcher.isValid());
        int received = 0;
        QObject::connect(&watcher, &SignalWatcher::stopRequested, [&](int number) { received = number; });
        ::raise(signalNumber);
        // raise returns after the handler has run, so a value here would mean that the slot was
        // called from within it.
        EXPECT_EQ(received, 0) << "nothing happens inside the signal handler";
        EXPECT_TRUE(testing::WaitUntil([&] { return received != 0; }, std::chrono::seconds(5)));
        EXPECT_EQ(received, signalNumber);
    }
}

TEST(SignalWatcher, ReportsEndedChildren) {
    SignalWatcher watcher;
    int children = 0;
    QObject::connect(&watcher, &SignalWatcher::childExited, [&] { ++children; });
    const pid_t pid = ::fork();
    // Leaves without exit handlers or flushing buffers copied from the test process.
    if (pid == 0) ::_exit(0);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testing::WaitUntil([&] { return children > 0; }, std::chrono::seconds(5)));
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace plandrel
