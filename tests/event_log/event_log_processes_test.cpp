// Real processes sharing one log: appenders and a resetter running at the same time lose
// nothing, and a writer killed in the middle of an append leaves a log that the next
// call brings back to every entry it acknowledged.

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/event_log.h"
#include "tests/event_log/log_dir.h"

namespace plandrel::test {
namespace {

using EventLogProcesses = LogDir;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Runs `body` in a child process; the child ends with _exit so gtest state is untouched.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

bool Finished(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Operation {
    std::string who;
    int number;
    std::int64_t start, end;
};

std::vector<Operation> ReadRecords(const std::filesystem::path& file) {
    std::vector<Operation> operations;
    std::ifstream in(file);
    Operation op;
    while (in >> op.who >> op.number >> op.start >> op.end) operations.push_back(op);
    return operations;
}

TEST_F(EventLogProcesses, ConcurrentAppendsAndResetsLoseNoAcknowledgedEntry) {
    constexpr int kAppends = 250;
    constexpr int kResets = 25;
    auto appender = [&](const std::string& who) {
        return Spawn([this, who] {
            std::ofstream records(dir / ("records-" + who));
            for (int i = 1; i <= kAppends; ++i) {
                const std::int64_t start = MonotonicNs();
                if (AppendLogEntry(log, {"t", who, std::to_string(i)}))
                    records << who << ' ' << i << ' ' << start << ' ' << MonotonicNs() << '\n';
                ::usleep(400);  // the appends outlast the resets, so later ones must all stay
            }
        });
    };
    const pid_t first = appender("A");
    const pid_t second = appender("B");
    const pid_t resetter = Spawn([this] {
        std::ofstream records(dir / "records-R");
        for (int i = 1; i <= kResets; ++i) {
            ::usleep(1000);
            const std::int64_t start = MonotonicNs();
            if (ResetLog(log)) records << "R " << i << ' ' << start << ' ' << MonotonicNs() << '\n';
        }
    });
    ASSERT_TRUE(Finished(first));
    ASSERT_TRUE(Finished(second));
    ASSERT_TRUE(Finished(resetter));

    const auto resets = ReadRecords(dir / "records-R");
    ASSERT_EQ(resets.size(), static_cast<std::size_t>(kResets));
    const EventLogReading final = ReadLog(log);
    ASSERT_EQ(final.status, EventLogReadStatus::Read);
    std::set<std::pair<std::string, int>> present;
    for (const auto& entry : final.entries)
        if (!entry.source.empty()) present.insert({entry.source, std::stoi(entry.msg)});

    std::size_t acknowledged = 0;
    std::size_t mustBePresent = 0;
    std::size_t mustBeGone = 0;
    for (const std::string who : {"A", "B"}) {
        for (const Operation& append : ReadRecords(dir / ("records-" + who))) {
            ++acknowledged;
            bool resetAfterStart = false;  // a reset may have come after this append
            bool resetAfterEnd = false;    // a reset certainly came after it
            for (const Operation& reset : resets) {
                resetAfterStart |= reset.end > append.start;
                resetAfterEnd |= reset.start > append.end;
            }
            const bool isPresent = present.count({who, append.number}) > 0;
            mustBePresent += !resetAfterStart;
            mustBeGone += resetAfterEnd;
            if (!resetAfterStart) {
                EXPECT_TRUE(isPresent) << who << ' ' << append.number << " was lost";
            }
            if (resetAfterEnd) {
                EXPECT_FALSE(isPresent) << who << ' ' << append.number << " survived a reset";
            }
        }
    }
    EXPECT_EQ(acknowledged, 2u * kAppends);  // nobody waited past the lock's patience
    // The run overlapped as intended: some appends had to survive, some had to go.
    EXPECT_GT(mustBePresent, 0u);
    EXPECT_GT(mustBeGone, 0u);
}

TEST_F(EventLogProcesses, WriterKilledMidAppendLeavesEveryAcknowledgedEntry) {
    // Entries of several pages, so that a kill can land inside one write.
    const std::string bigMessage(300000, 'x');
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(log);
        int acknowledgements[2];
        ASSERT_EQ(::pipe(acknowledgements), 0);
        const pid_t writer = Spawn([&] {
            ::close(acknowledgements[0]);
            for (int i = 1; i <= 100000; ++i) {
                if (!AppendLogEntry(log, {"t", "W", std::to_string(i) + bigMessage})) continue;
                const int acknowledged = i;
                if (::write(acknowledgements[1], &acknowledged, sizeof acknowledged) < 0) ::_exit(1);
            }
        });
        ::close(acknowledgements[1]);
        int lastAcknowledged = 0;
        for (int want = 5 + 7 * round; lastAcknowledged < want;)
            ASSERT_EQ(::read(acknowledgements[0], &lastAcknowledged, sizeof lastAcknowledged),
                      static_cast<ssize_t>(sizeof lastAcknowledged));
        ::usleep(static_cast<useconds_t>(300 * round));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        int more = 0;
        while (::read(acknowledgements[0], &more, sizeof more) == static_cast<ssize_t>(sizeof more))
            lastAcknowledged = more;
        ::close(acknowledgements[0]);

        // The next writer (this process) repairs a cut-off append if there is one.
        const auto next = AppendLogEntry(log, {"t", "next", "0"});
        ASSERT_TRUE(next) << next.error();
        EXPECT_TRUE(KeptAside().empty());
        const EventLogReading reading = ReadLog(log);
        ASSERT_EQ(reading.status, EventLogReadStatus::Read);
        ASSERT_GE(reading.entries.size(), static_cast<std::size_t>(lastAcknowledged) + 1);
        for (int i = 0; i < lastAcknowledged; ++i)
            ASSERT_EQ(reading.entries[i].msg, std::to_string(i + 1) + bigMessage);
        EXPECT_EQ(reading.entries.back().source, "next");
    }
}

}  // namespace
}  // namespace plandrel::test
