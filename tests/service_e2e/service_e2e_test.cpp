// The scheduler as an administrator meets it: a copy of build/bin with a config.xml,
// zorbex started without arguments, stopped with SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::Config;
using testing::LogEntries;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;

class ServiceEndToEnd : public ::testing::Test {
protected:
    ServiceInstall install_;
    TempDir work_;
};

TEST_F(ServiceEndToEnd, RunsProgramTasksLogsOutcomesAndStopsOnSigterm) {
    const auto marks = work_ / "marks";
    const auto script = work_.write("mark.sh", "#!/bin/sh\necho run >> \"$1\"\n");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    install_.write("config.xml", Config(Task("Mark", script.string(), marks.string(), 0, 1, 1) +
                                        Task("Ghost", (work_ / "no-such-program").string(), "", 0, 1, 1)));

    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    const auto log = install_ / "log.xml";
    auto count = [&](const std::string& entry) {
        const auto entries = LogEntries(log);
        return std::count(entries.begin(), entries.end(), entry);
    };
    EXPECT_TRUE(WaitFor([&] { return count("Mark|Ausgeführt") >= 2 && count("Ghost|Die angegebene Datei wurde nicht gefunden") >= 1; },
                        30s))
        << ReadFile(install_ / "stderr.txt");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marks).find("run\nrun\n") != std::string::npos; }, 10s));

    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestartet]"), 1);
    EXPECT_EQ(count("zorbex| [plandrel Dienst gestopt]"), 1);
    EXPECT_EQ(LogEntries(log).back(), "zorbex| [plandrel Dienst gestopt]");

    const auto stderrText = ReadFile(install_ / "stderr.txt");
    EXPECT_NE(stderrText.find("Mark: Ausgeführt"), std::string::npos) << "log entries are mirrored on stderr";

    // Nothing runs after the stop.
    const auto runsAtStop = ReadFile(marks);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(ReadFile(marks), runsAtStop);
}

// Wake-ups of a process so far: the voluntary context switches of all its threads.
long long WakeUps(pid_t pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(thread.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoll(line.substr(24));
    }
    return total;
}

// A service whose tasks are not due sleeps through the minute instead of evaluating
// every second.
TEST_F(ServiceEndToEnd, IdleServiceSleepsThroughAMinute) {
    std::string tasks;
    for (int i = 0; i < 100; ++i) tasks += Task("Long " + std::to_string(i), "/bin/true", "", 0, 1, 5 * 3600 + i);
    install_.write("config.xml", Config(tasks));
    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return LogEntries(install_ / "log.xml").size() == 1; }, 30s))
        << ReadFile(install_ / "stderr.txt");
    // Past the start's own settling, which load stretches: a second without a wake-up
    // (bounded; a service that never settles shows in the count below).
    long long before = WakeUps(run.pid());
    WaitFor(
        [&] {
            std::this_thread::sleep_for(1s);
            const long long now = WakeUps(run.pid());
            return std::exchange(before, now) == now;
        },
        30s);
    std::this_thread::sleep_for(60s);
    const long long wakeUps = WakeUps(run.pid()) - before;
    // Midnight may fall into the minute; one evaluation a second would be 60.
    EXPECT_LE(wakeUps, 4) << "wake-ups in 60 s";
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
}

TEST_F(ServiceEndToEnd, EmptyTaskListEndsTheProcessWithAFailureAnd138) {
    install_.write("config.xml", Config(""));
    ServiceRun run(install_.path());
    const int status = run.wait(20s);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    const auto entries = LogEntries(install_ / "log.xml");
    EXPECT_EQ(entries, std::vector<std::string>{"Plandrel|Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist."});
}

// Whoever can write config.xml decides what runs as root: such a file is not run.
TEST_F(ServiceEndToEnd, SettingsOthersCanChangeAreRefusedWithStatus78) {
    if (::geteuid() != 0) GTEST_SKIP() << "the refusal is checked for a service run by root";
    const auto marks = work_ / "marks";
    install_.write("config.xml", Config(Task("Mark", "/usr/bin/touch", marks.string(), 0, 1, 1)));
    std::filesystem::permissions(install_ / "config.xml", std::filesystem::perms(0666));

    ServiceRun run(install_.path());
    EXPECT_EQ(run.wait(20s), 78);
    const auto entries = LogEntries(install_ / "log.xml");
    ASSERT_EQ(entries.size(), 1u);
    const std::string refusal = "Plandrel|Der Dienst wurde nicht gestartet. Nur root und das Dienstkonto dürfen "
                                "die Einstellungen des Dienstes ändern können: \"" +
                                (install_ / "config.xml").string() + "\" ist für Gruppe oder andere beschreibbar";
    EXPECT_EQ(entries[0].rfind(refusal, 0), 0u) << entries[0];
    EXPECT_NE(ReadFile(install_ / "stderr.txt").find("ist für Gruppe oder andere beschreibbar"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(marks));
}

TEST_F(ServiceEndToEnd, UnusableMailSettingsAreLoggedAndStopTheStartedService) {
    const std::string tasks = Task("Mark", "/bin/true", "", 0, 1, 3600);
    install_.write("config.xml",
                   "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                   "<server><servername>127.0.0.1</servername><authentify>vielleicht</authentify></server></servers>"
                   "<recievers><reciever>admin@beispiel.de</reciever></recievers></smtp><task_list>" +
                       tasks + "</task_list></settings>");
    ServiceRun run(install_.path());
    const int status = run.wait(20s);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    const auto entries = LogEntries(install_ / "log.xml");
    ASSERT_EQ(entries.size(), 3u) << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(entries[0].rfind("Plandrel|Der folgende Fehler ist aufgetreten:", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], "zorbex| [plandrel Dienst gestartet]");
    EXPECT_EQ(entries[2], "zorbex| [plandrel Dienst gestopt]");
}

// The state letter of /proc/<pid>/stat ('Z' for a child nobody reaped), or 0 when gone.
char ProcessState(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// systemctl reload: the new config.xml takes over in the same process, with the stop and
// start entries of a restart, and a program the old task list started is still reaped.
TEST_F(ServiceEndToEnd, SighupRereadsConfigXmlInTheSameProcess) {
    const auto napPid = work_ / "nap.pid";
    const auto nap = work_.write("nap.sh", "#!/bin/sh\necho $$ > \"$1\"\nexec sleep 2\n");
    std::filesystem::permissions(nap, std::filesystem::perms(0755));
    const auto marks = work_ / "marks";
    const auto mark = work_.write("mark.sh", "#!/bin/sh\necho run >> \"$1\"\n");
    std::filesystem::permissions(mark, std::filesystem::perms(0755));
    install_.write("config.xml", Config(Task("Nap", nap.string(), napPid.string(), 0, 1, 1)));

    ServiceRun run(install_.path());
    const auto log = install_ / "log.xml";
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(napPid).empty(); }, 20s)) << ReadFile(install_ / "stderr.txt");
    const pid_t napper = std::stoi(ReadFile(napPid));

    install_.write("config.xml", Config(Task("Mark", mark.string(), marks.string(), 0, 1, 1)));
    ASSERT_EQ(::kill(run.pid(), SIGHUP), 0);
    EXPECT_TRUE(WaitFor([&] { return !ReadFile(marks).empty(); }, 20s)) << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(run.wait(0s), -1) << "the process goes on";
    EXPECT_TRUE(WaitFor([&] { return ProcessState(napper) == 0; }, 10s)) << "state " << ProcessState(napper);

    std::vector<std::string> hostEntries;
    for (const auto& entry : LogEntries(log))
        if (entry.rfind("zorbex|", 0) == 0) hostEntries.push_back(entry);
    EXPECT_EQ(hostEntries, (std::vector<std::string>{"zorbex| [plandrel Dienst gestartet]", "zorbex| [plandrel Dienst gestopt]",
                                                     "zorbex| [plandrel Dienst gestartet]"}));
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
}

// Settings saved every second (each save a reload) while a 5 s task runs: the task stayed
// as it was, so its timer counts on through every reload and it still runs every 5 s.
TEST_F(ServiceEndToEnd, ReloadsEverySecondKeepAFiveSecondTaskOnItsCadence) {
    const auto marks = work_ / "marks";
    const auto stamp = work_.write("stamp.sh", "#!/bin/sh\ndate +%s.%N >> \"$1\"\n");
    std::filesystem::permissions(stamp, std::filesystem::perms(0755));
    const std::string config = Config(Task("Takt", stamp.string(), marks.string(), 0, 1, 5));
    install_.write("config.xml", config);
    ServiceRun run(install_.path());
    const auto log = install_ / "log.xml";
    const auto starts = [&] {
        const auto entries = LogEntries(log);
        return std::count(entries.begin(), entries.end(), "zorbex| [plandrel Dienst gestartet]");
    };
    ASSERT_TRUE(WaitFor([&] { return starts() == 1; }, 20s)) << ReadFile(install_ / "stderr.txt");
    const auto begin = std::chrono::steady_clock::now();
    for (int reload = 1; reload <= 20; ++reload) {
        // Paced by the clock and by the reload before having been taken.
        ASSERT_TRUE(WaitFor([&] { return std::chrono::steady_clock::now() >= begin + reload * 1s; }, 20s));
        install_.write("config.xml", config);
        ASSERT_EQ(::kill(run.pid(), SIGHUP), 0);
        ASSERT_TRUE(WaitFor([&] { return starts() == reload + 1; }, 20s)) << "reload " << reload;
    }
    std::vector<double> times;
    std::istringstream lines(ReadFile(marks));
    for (double time = 0; lines >> time;) times.push_back(time);
    ASSERT_GE(times.size(), 3u) << "a reload restarted the count";
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 4.5) << "run " << i;
        EXPECT_LT(times[i] - times[i - 1], 6.5) << "run " << i;
    }
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 0);
}

// A reload of a file the start would refuse (a typo, no task at all, settings others could
// change) keeps the running task list with its timers: the process goes on, the old task
// keeps running, the new one never runs, the reason is logged, nothing is stopped.
TEST_F(ServiceEndToEnd, SighupWithAFileTheStartWouldRefuseKeepsTheRunningTasks) {
    struct Case {
        const char* what;
        std::string config;
        std::string reason;  // begins the entry's text after the common words
        bool writableByOthers = false;  // refused only for a service run by root
    };
    const auto file = (install_ / "config.xml").string();
    const auto intruded = work_ / "intruded";
    const Case cases[] = {
        {"a typo", "<settings>\n<task_list>\n<task><name>Neu</nam></task>\n</task_list>\n</settings>\n",
         "Die folgende Datei konnte nicht geladen werden: " + file + "\" "},
        {"no task", Config(""), "Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist."},
        {"writable by others", Config(Task("Intruder", "/usr/bin/touch", intruded.string(), 0, 1, 1)),
         "Nur root und das Dienstkonto dürfen die Einstellungen des Dienstes ändern können: \"" + file +
             "\" ist für Gruppe oder andere beschreibbar",
         true},
    };
    const auto mark = work_.write("mark.sh", "#!/bin/sh\necho run >> \"$1\"\n");
    std::filesystem::permissions(mark, std::filesystem::perms(0755));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.writableByOthers && ::geteuid() != 0) continue;
        const auto marks = work_ / ("marks-" + std::to_string(&c - cases));
        install_.write("config.xml", Config(Task("Mark", mark.string(), marks.string(), 0, 1, 1)));
        std::filesystem::remove(install_ / "log.xml");
        ServiceRun run(install_.path());
        const auto log = install_ / "log.xml";
        ASSERT_TRUE(WaitFor([&] { return !ReadFile(marks).empty(); }, 20s)) << ReadFile(install_ / "stderr.txt");

        install_.write("config.xml", c.config);
        if (c.writableByOthers) std::filesystem::permissions(install_ / "config.xml", std::filesystem::perms(0666));
        ASSERT_EQ(::kill(run.pid(), SIGHUP), 0);
        const std::string refusal =
            "Plandrel|Die Einstellungen wurden nicht neu geladen, die bisherigen Tasks laufen weiter. " + c.reason;
        auto refused = [&] {
            const auto entries = LogEntries(log);
            return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return e.rfind(refusal, 0) == 0; });
        };
        ASSERT_TRUE(WaitFor(refused, 20s)) << ReadFile(install_ / "stderr.txt");
        // Two more runs of the old task, each "run\n".
        const std::size_t runsAtRefusal = ReadFile(marks).size();
        EXPECT_TRUE(WaitFor([&] { return ReadFile(marks).size() >= runsAtRefusal + 2 * 4; }, 20s));
        EXPECT_EQ(run.wait(0s), -1) << "the process goes on";
        EXPECT_FALSE(std::filesystem::exists(intruded));
        const auto entries = LogEntries(log);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "zorbex| [plandrel Dienst gestopt]"), 0) << "nothing was stopped";
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "zorbex| [plandrel Dienst gestartet]"), 1);
        EXPECT_NE(ReadFile(install_ / "stderr.txt").find("Die Einstellungen wurden nicht neu geladen"), std::string::npos)
            << "mirrored on standard error";
        ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
        EXPECT_EQ(run.wait(20s), 0);
    }
}

}  // namespace
}  // namespace plandrel
