// zorbex started beside a log.xml of a million entries that another program wrote: the
// control socket answers while the service reads that log through, the entries of the
// start wait for it and follow the old ones in order. Labelled "heavy" (a 95 MB log).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/string_table.h"
#include "platform/control/control_client.h"
#include "resources/service_text.h"
#include "tests/common/foreign_log.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::WaitFor;

constexpr int kOldEntries = 1000000;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

TEST(ForeignLog, TheSocketAnswersWhileAMillionEntryLogOfAnotherProgramIsRead) {
    ServiceInstall install;
    testing::WriteForeignLog(install / "log.xml", kOldEntries);
    struct stat planted {};
    ASSERT_EQ(::stat((install / "log.xml").c_str(), &planted), 0);
    install.write("config.xml", testing::Config(Task("Takt", "/bin/true", "", 0, 1, 1)));
    ServiceRun run(install.path());

    // Asked as soon as the socket is there: reading 95 MB through takes the service a
    // good part of a second, the answer some milliseconds.
    std::optional<ControlAnswer> answer;
    ASSERT_TRUE(WaitFor(
        [&] {
            answer = AskService(install / "zorbex.sock", {"list", ""}, 1000ms);
            return answer->reply.has_value();
        },
        30s))
        << ReadFile(install / "stderr.txt");
    struct stat atAnswer {};
    ASSERT_EQ(::stat((install / "log.xml").c_str(), &atAnswer), 0);
    EXPECT_TRUE(answer->reply->ok);
    ASSERT_EQ(answer->tasks.size(), 1u);
    EXPECT_EQ(answer->tasks.front().name, "Takt");
    EXPECT_EQ(atAnswer.st_ino, planted.st_ino) << "the log was already replaced when the socket first answered";
    EXPECT_EQ(atAnswer.st_size, planted.st_size);

    const std::string started = ServiceStrings().text(ServiceText::ServiceStarted);
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(install / "stderr.txt"), "Takt: Ausgeführt") >= 2; }, 30s))
        << ReadFile(install / "stderr.txt");
    ::kill(run.pid(), SIGTERM);
    ASSERT_EQ(run.wait(30s), 0);

    // The start entry said in the journal that it waited for the check.
    const std::string mirror = ReadFile(install / "stderr.txt");
    EXPECT_NE(mirror.find(started + " [" + ServiceStrings().text(ServiceText::LogEntryWaitsForCheck) + "]"),
              std::string::npos)
        << mirror.substr(0, 2000);
    // In our form now, the old entries first, then the start and the runs in order.
    const std::string log = ReadFile(install / "log.xml");
    EXPECT_EQ(log.find('\n'), std::string::npos);
    EXPECT_TRUE(log.starts_with("<log><entry><time>3.1.2027 10:00:00</time><source>Aufgabe 0</source>"));
    const std::size_t ran = Count(log, "<source>Takt</source><msg>Ausgeführt</msg>");
    EXPECT_GE(ran, 2u);
    EXPECT_EQ(Count(log, "<entry>"), kOldEntries + ran + 2);  // and the start and the stop
    const std::size_t startAt = log.find(started);
    EXPECT_GT(startAt, log.rfind("Aufgabe"));
    EXPECT_LT(startAt, log.find("<source>Takt</source>"));
}

}  // namespace
}  // namespace plandrel
