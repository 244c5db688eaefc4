#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>

#include "service/output_forwarder.h"
#include "service/output_tail.h"
#include "service/task_output_reader.h"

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
        EXPECT_LE(tail.text().size(), OutputTail::kCharacters);
    }
}

TEST(OutputForwarder, CapsTheRateAndReportsWhatItDropped) {
    std::vector<std::string> sent;
    OutputForwarder forwarder([&](std::string_view task, std::string_view line) {
        sent.push_back(std::string(task) + ":" + std::string(line));
    }, 10, 3);
    const auto t0 = OutputForwarder::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 6; ++i) forwarder.forward("T", "z" + std::to_string(i), t0);
    EXPECT_EQ(sent, (std::vector<std::string>{"T:z0", "T:z1", "T:z2"}));
    EXPECT_EQ(forwarder.dropped(), 3u);
    // A tenth of a second later one more line may pass, after the count of the dropped.
    forwarder.forward("T", "danach", t0 + std::chrono::milliseconds(100));
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3], "T:3 Zeilen der Ausgabe wurden nicht an das Journal weitergegeben.");
    EXPECT_EQ(sent[4], "T:danach");
}

TEST(TaskOutputReader, SplitsLinesAcrossReadsAndCutsEndlessOnes) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    std::vector<std::string> lines;
    OutputForwarder forwarder([&](std::string_view, std::string_view line) { lines.emplace_back(line); }, 1e9, 1e9);
    TaskOutputReader reader("T", ends[0], &forwarder);
    auto write = [&](const std::string& text) { ASSERT_EQ(::write(ends[1], text.data(), text.size()), (ssize_t)text.size()); };
    write("ers");
    EXPECT_TRUE(reader.drain());
    write("te\r\nzwei\n" + std::string(TaskOutputReader::kLongestLine + 10, 'x'));
    EXPECT_TRUE(reader.drain());
    write("\nunfertig");
    EXPECT_TRUE(reader.drain());
    EXPECT_EQ(reader.tailText().substr(reader.tailText().size() - 9), "\nunfertig");
    ::close(ends[1]);
    EXPECT_FALSE(reader.drain());
    EXPECT_TRUE(reader.finished());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "erste");
    EXPECT_EQ(lines[1], "zwei");
    EXPECT_EQ(lines[2], std::string(TaskOutputReader::kLongestLine, 'x'));
    EXPECT_EQ(lines[3], std::string(10, 'x'));
    EXPECT_EQ(lines[4], "unfertig");
}

}  // namespace
}  // namespace plandrel
