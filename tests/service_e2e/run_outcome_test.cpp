// "zorbex --run" tells how the start went, and "--run --wait" how the run ended, against the
// real service from a copy of build/bin; what the service remembers of a run survives its
// restart.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include "common/control_protocol.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::CliResult;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;
using testing::WithElements;

constexpr int kHour = 3600;  // an interval that does not come round within a test

class RunOutcome : public ::testing::Test {
protected:
    CliResult cli(const std::string& arguments) { return testing::RunZorbex(install_.path(), arguments, work_.path()); }
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto file = work_.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }
    void configure(const std::string& tasks) { install_.write("config.xml", testing::Config(tasks)); }
    bool answers() { return cli("--list --json").status == 0; }
    std::optional<TaskStatus> listed(const std::string& name) {
        const auto result = cli("--list --json");
        std::size_t begin = 0;
        for (auto end = result.out.find('\n'); end != std::string::npos; begin = end + 1, end = result.out.find('\n', begin))
            if (auto line = ParseControlReplyLine(result.out.substr(begin, end - begin)); line && line->task && line->task->name == name)
                return line->task;
        return std::nullopt;
    }
    void stop(ServiceRun& run) {
        ::kill(run.pid(), SIGTERM);
        ASSERT_EQ(run.wait(20s), 0);
    }

    ServiceInstall install_;
    TempDir work_;
};

// Each outcome that is not a start is the entry's text on standard error and status 1;
// only a started program is status 0.
TEST_F(RunOutcome, RunExitsOneWithTheEntryForEveryStartThatDidNotHappen) {
    const auto sleeper = script("sleeper", "exec sleep 30");
    configure(Task("Fehlt", (work_ / "gibt-es-nicht").string(), "", 0, 1, kHour) +
              Task("Unbekannt", "/bin/true", "", 9, 1, kHour) +
              WithElements(Task("Läuft", sleeper.string(), "", 0, 1, 1), "<no_overlap>1</no_overlap>") +
              Task("Da", "/bin/true", "", 0, 1, kHour));
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return answers() && listed("Läuft") && listed("Läuft")->pid; }, 30s))
        << ReadFile(install_ / "stderr.txt");

    struct Case {
        const char* task;
        int status;
        std::string err, out;
    };
    const Case cases[] = {
        {"Fehlt", 1, "Die angegebene Datei wurde nicht gefunden\n", ""},
        {"Unbekannt", 1, "Der Task konnte nicht ausgeführt werden. Ungültiger Task Typ\n", ""},
        {"Läuft", 1, "Der Task wurde nicht gestartet, da er noch läuft.\n", ""},
        {"Da", 0, "", "Der Task „Da“ wurde gestartet.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        const auto ran = cli(std::string("--run '") + c.task + "'");
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(ran.out, c.out);
    }
    if (const auto running = listed("Läuft"); running && running->pid) ::kill(static_cast<pid_t>(*running->pid), SIGTERM);
    stop(run);
}

// --wait follows the run to its end: a program's own status is the verdict, never taken
// for the command's own statuses. What the service remembers of it survives a restart.
TEST_F(RunOutcome, WaitReportsTheEndAndTheRestartedServiceStillKnowsIt) {
    const auto three = script("drei", "echo letzte Zeile\nexit 3");
    configure(Task("Drei", three.string(), "", 0, 1, kHour) + Task("Gut", "/bin/true", "", 0, 1, kHour));
    {
        ServiceRun run(install_.path());
        ASSERT_TRUE(WaitFor([&] { return answers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
        const auto failed = cli("--run Drei --wait");
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "Der Task wurde mit dem Status 3 beendet.\nletzte Zeile\n");
        const auto good = cli("--run Gut --wait");
        EXPECT_EQ(good.status, 0) << good.err;
        EXPECT_EQ(good.err, "Der Task „Gut“ wurde erfolgreich beendet.\n");
        stop(run);
    }
    ServiceRun again(install_.path());
    ASSERT_TRUE(WaitFor([&] { return answers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    const auto drei = listed("Drei");
    ASSERT_TRUE(drei);
    EXPECT_EQ(drei->lastResult, "status 3");
    EXPECT_EQ(drei->lastOutcome, "failed");
    EXPECT_TRUE(drei->lastStart);
    ASSERT_TRUE(drei->lastDuration);
    EXPECT_GE(*drei->lastDuration, 0);
    const auto gut = listed("Gut");
    ASSERT_TRUE(gut);
    EXPECT_EQ(gut->lastResult, "started");
    EXPECT_EQ(gut->lastOutcome, "success");
    const auto table = cli("--list");
    EXPECT_NE(table.out.find("Status 3"), std::string::npos) << table.out;
    stop(again);
}

// Runs of one task may overlap: the caller waits for the end of the run it asked for, not
// for that of one started before.
TEST_F(RunOutcome, WaitIsForItsOwnRunNotAnEarlierOne) {
    // The first run ends first, well: the second one's status is the verdict.
    const auto twice = script("zweimal", "if mkdir \"$1\" 2>/dev/null; then sleep 2; exit 0; fi\nsleep 4\nexit 5");
    configure(Task("Zweimal", twice.string(), (work_ / "erster").string(), 0, 1, kHour));
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return answers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    ASSERT_EQ(cli("--run Zweimal").status, 0);
    ASSERT_TRUE(std::filesystem::exists(work_ / "erster") || WaitFor([&] { return std::filesystem::exists(work_ / "erster"); }, 10s));
    const auto second = cli("--run Zweimal --wait");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Der Task wurde mit dem Status 5 beendet.\n");
    stop(run);
}

// A caller waiting for a run's end hears when the service stops first.
TEST_F(RunOutcome, AStopEndsAWaitWithItsOwnAnswer) {
    const auto sleeper = script("sleeper", "exec sleep 30");
    configure(Task("Lang", sleeper.string(), "", 0, 1, kHour));
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return answers(); }, 30s)) << ReadFile(install_ / "stderr.txt");
    const auto status = work_ / "status";
    const std::string waiting = (install_ / "zorbex").string() + " --run Lang --wait >/dev/null 2>" +
                                (work_ / "wait-err").string() + "; echo $? >" + status.string();
    ASSERT_EQ(std::system(("(" + waiting + ") &").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return listed("Lang") && listed("Lang")->pid; }, 20s));
    const pid_t child = static_cast<pid_t>(*listed("Lang")->pid);
    stop(run);
    EXPECT_TRUE(WaitFor([&] { return !ReadFile(status).empty(); }, 20s));
    EXPECT_EQ(ReadFile(status), "1\n");
    EXPECT_EQ(ReadFile(work_ / "wait-err"), "Der Dienst wurde beendet, bevor der Task „Lang“ zu Ende war.\n");
    ::kill(child, SIGTERM);
}

}  // namespace
}  // namespace plandrel
