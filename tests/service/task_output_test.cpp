#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "service/results/output_forwarder.h"
#include "service/results/output_tail.h"
#include "service/results/task_output_reader.h"

namespace plandrel {
namespace {

TEST(OutputTail, KeepsTheLastTenLinesWithinTwoThousandCharacters) {
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
    };
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("l" + std::to_string(i));
    const std::string wide(1500, 'w');
    // Lines are joined by newlines with none at the end, and an empty line counts as a line. Two
    // wide lines need 1500 + 1 + 1500 characters; the cap of 2000 leaves 499 of the older. The
    // last row has 2001 bytes: dropping one would leave half of the "ä", so both its bytes go and
    // 1999 remain.
    const Case cases[] = {
        {{}, ""},
        {{"eins"}, "eins"},
        {{"eins", "", "drei"}, "eins\n\ndrei"},
        {twelve, "l3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\nl12"},
        // Two wide lines exceed the cap: the older is cut at its front.
        {{wide, wide}, std::string(499, 'w') + "\n" + wide},
        {{std::string(2500, 'a') + "Ende"}, std::string(1996, 'a') + "Ende"},
        // A cut never splits a character: "ä" is two bytes.
        {{"ä" + std::string(1999, 'b')}, std::string(1999, 'b')},
    };
    for (const auto& c : cases) {
        OutputTail tail;
        for (const auto& line : c.lines) tail.add(line);
        EXPECT_EQ(tail.text(), c.expected);
        // The cap counts bytes, and the text may fall short of it when a character is dropped
        // whole.
        EXPECT_LE(tail.text().size(), OutputTail::kCharacters);
    }
}

TEST(OutputForwarder, CapsTheRateAndReportsWhatItDroppedUnderTheTaskThatWroteIt) {
    std::vector<std::string> sent;
    OutputForwarder forwarder([&](std::string_view task, std::string_view line) {
        sent.push_back(std::string(task) + ":" + std::string(line));
    }, 10, 3);
    const auto t0 = OutputForwarder::Clock::time_point{} + std::chrono::hours(1);
    std::vector<bool> passed;
    for (int i = 0; i < 6; ++i) passed.push_back(forwarder.forward("T", "z" + std::to_string(i), t0));
    EXPECT_EQ(sent, (std::vector<std::string>{"T:z0", "T:z1", "T:z2"}));
    EXPECT_EQ(passed, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(forwarder.dropped(), 3u);
    // A tenth of a second later one more line may pass; the count is not mixed into the
    // output of whichever task writes next.
    EXPECT_TRUE(forwarder.forward("U", "danach", t0 + std::chrono::milliseconds(100)));
    EXPECT_EQ(sent.back(), "U:danach");
    // The count goes out when T's output has ended, under T, however full the cap is.
    forwarder.reportDropped("T", 3);
    forwarder.reportDropped("U", 0);
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent.back(), "T:3 Zeilen der Ausgabe wurden nicht an das Journal weitergegeben.");
}

TEST(TaskOutputReader, SplitsLinesAcrossReadsAndCutsEndlessOnes) {
    int ends[2];
    // Non-blocking ends let drain() return when the pipe is empty while the writer is still open;
    // a blocking read would hang the test.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    std::vector<std::string> lines;
    // Rate and burst are so high that no line is dropped, leaving only the splitting to be tested.
    OutputForwarder forwarder([&](std::string_view, std::string_view line) { lines.emplace_back(line); }, 1e9, 1e9);
    TaskOutputReader reader("T", ends[0], &forwarder);
    // A fatal assertion leaves only this lambda, not the test around it.
    auto write = [&](const std::string& text) { ASSERT_EQ(::write(ends[1], text.data(), text.size()), (ssize_t)text.size()); };
    write("ers");
    EXPECT_TRUE(reader.drain());
    // "ers" was held back for lack of a newline and is now completed to "erste", without the
    // carriage return. The run of x is ten characters over the limit and comes out as two lines.
    write("te\r\nzwei\n" + std::string(TaskOutputReader::kLongestLine + 10, 'x'));
    EXPECT_TRUE(reader.drain());
    write("\nunfertig");
    EXPECT_TRUE(reader.drain());
    // The tail already shows a line that has no newline yet; the nine characters are the newline
    // before it and its eight letters.
    EXPECT_EQ(reader.tailText().substr(reader.tailText().size() - 9), "\nunfertig");
    ::close(ends[1]);
    // False means end of file. This drain also hands the unfinished line to the forwarder, as the
    // fifth line checked below.
    EXPECT_FALSE(reader.drain());
    EXPECT_TRUE(reader.finished());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "erste");
    EXPECT_EQ(lines[1], "zwei");
    EXPECT_EQ(lines[2], std::string(TaskOutputReader::kLongestLine, 'x'));
    EXPECT_EQ(lines[3], std::string(10, 'x'));
    EXPECT_EQ(lines[4], "unfertig");
}

// A pipe keeps the system's size while its program writes little, and is made roomy at
// the first read that finds bulk waiting; every byte written before and after is read.
TEST(TaskOutputReader, MakesThePipeRoomyOnlyForAProgramThatWritesInBulk) {
    struct Case {
        const char* what;
        std::vector<std::size_t> writes;  // bytes, each read by its own drain()
        bool roomy;
    };
    const Case cases[] = {
        {"a few lines", {100, 200}, false},
        {"just under the bulk, many times", {TaskOutputReader::kBulk - 1, TaskOutputReader::kBulk - 1}, false},
        {"bulk at once", {TaskOutputReader::kBulk}, true},
        {"little, then bulk", {10, 60000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        const int systemSize = ::fcntl(ends[1], F_GETPIPE_SZ);
        std::size_t bytesSeen = 0;
        OutputForwarder forwarder([&](std::string_view, std::string_view line) { bytesSeen += line.size() + 1; }, 1e9, 1e9);
        TaskOutputReader reader("T", ends[0], &forwarder);
        std::size_t written = 0;
        for (const std::size_t bytes : c.writes) {
            const std::string text = std::string(bytes - 1, 'z') + "\n";
            ASSERT_EQ(::write(ends[1], text.data(), text.size()), (ssize_t)text.size());
            written += bytes;
            EXPECT_TRUE(reader.drain());
        }
        const int size = ::fcntl(ends[1], F_GETPIPE_SZ);
        if (c.roomy) EXPECT_GT(size, systemSize);
        else EXPECT_EQ(size, systemSize);
        ::close(ends[1]);
        EXPECT_FALSE(reader.drain());
        EXPECT_EQ(bytesSeen, written);
    }
}

// Once the rate cap is reached, whole runs of lines are counted without being looked at;
// what is forwarded, counted and kept must be what a line by line reading gives.
TEST(TaskOutputReader, CountsWhatTheCapDropsAndKeepsTheTail) {
    auto numbered = [](const std::string& prefix, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
        return text;
    };
    struct Case {
        const char* what;
        std::vector<std::string> writes;  // each one read by its own drain()
    };
    const Case cases[] = {
        {"many lines in one read", {numbered("a", 50)}},
        {"exactly as many lines as the tail keeps", {numbered("a", 3 + 10)}},
        {"one line more than the tail keeps", {numbered("a", 3 + 11)}},
        {"fewer lines than the cap lets through", {numbered("a", 2)}},
        {"a line split between reads", {numbered("a", 30) + "hal", "b\n" + numbered("b", 5)}},
        {"a long line among the dropped", {numbered("a", 5) + std::string(5000, 'x') + "\n" + numbered("b", 12)}},
        {"an unfinished last line", {numbered("a", 20) + "ohne Ende"}},
        {"empty lines", {"\n\n\n\n\n" + numbered("a", 4) + "\n\n\n\n\n\n\n\n\n\n\n\n"}},
    };
    constexpr std::size_t kBurst = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string all;
        for (const auto& text : c.writes) all += text;
        std::vector<std::string> expectedLines;
        for (std::size_t begin = 0; begin < all.size();) {
            std::size_t end = all.find('\n', begin);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            expectedLines.push_back(line);
            begin = end + 1;
        }
        OutputTail expectedTail;
        for (const auto& line : expectedLines) expectedTail.add(line);

        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        std::vector<std::string> sent;
        std::set<std::string> writers;
        // No refill within the test: only the burst passes.
        OutputForwarder forwarder([&](std::string_view task, std::string_view line) {
            writers.emplace(task);
            sent.emplace_back(line);
        }, 1e-9, kBurst);
        TaskOutputReader reader("T", ends[0], &forwarder);
        for (const auto& text : c.writes) {
            ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            EXPECT_TRUE(reader.drain());
        }
        ::close(ends[1]);
        EXPECT_FALSE(reader.drain());

        // Every line over the cap is counted, and the count is the output's last word.
        const std::size_t passed = std::min(kBurst, expectedLines.size());
        const std::size_t dropped = expectedLines.size() - passed;
        std::vector<std::string> expectedSent(expectedLines.begin(), expectedLines.begin() + passed);
        if (dropped > 0) expectedSent.push_back(std::to_string(dropped) + " Zeilen der Ausgabe wurden nicht an das Journal weitergegeben.");
        EXPECT_EQ(sent, expectedSent);
        EXPECT_EQ(writers, std::set<std::string>{"T"});
        EXPECT_EQ(forwarder.dropped(), dropped);
        EXPECT_EQ(reader.dropped(), dropped);
        EXPECT_EQ(reader.tailText(), expectedTail.text());
    }
}

}  // namespace
}  // namespace plandrel
