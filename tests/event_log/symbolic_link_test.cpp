// A symbolic link where log.xml belongs: nothing is read through it or written into it,
// and a writer says why in words a person understands.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "common/event_log.h"
#include "common/own_file.h"
#include "tests/event_log/log_dir.h"

namespace plandrel {
namespace {

class LogLink : public test::LogDir {
protected:
    void SetUp() override {
        LogDir::SetUp();
        secret = dir / "secret.xml";
        std::ofstream(secret) << kSecret;
        std::filesystem::create_symlink(secret, log);
    }
    static constexpr const char* kSecret =
        "<log><entry><time>t</time><source>geheim</source><msg>nur root</msg></entry></log>";
    std::filesystem::path secret;
};

TEST_F(LogLink, WritersRefuseWithAClearReason) {
    const std::pair<const char*, std::function<Result<EventLogWritten>()>> writers[] = {
        {"append", [this] { return AppendLogEntry(log, {"t", "zorbex", "m"}); }},
        {"rewrite", [this] { return RewriteLog(log, {{"t", "zorbex", "m"}}); }},
        {"reset", [this] { return ResetLog(log); }},
    };
    for (const auto& [what, write] : writers) {
        SCOPED_TRACE(what);
        const Result<EventLogWritten> result = write();
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error(), SymbolicLinkRefusalText(log));
        EXPECT_TRUE(std::filesystem::is_symlink(log));
        EXPECT_EQ(Slurp(secret), kSecret);
    }
}

TEST_F(LogLink, ReadersReadNothingThroughIt) {
    const EventLogReading reading = ReadLog(log);
    EXPECT_TRUE(reading.entries.empty());
    const auto since = ReadLogSince(log, 0);
    EXPECT_TRUE(!since || since->entries.empty());
    std::string bytes;
    EXPECT_EQ(ReadOwnFile(log, bytes), ELOOP);
    EXPECT_EQ(bytes, "");
    // The file itself is read as ever.
    EXPECT_EQ(ReadOwnFile(secret, bytes), 0);
    EXPECT_EQ(bytes, kSecret);
}

}  // namespace
}  // namespace plandrel
