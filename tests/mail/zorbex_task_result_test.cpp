// The real zorbex following the programs it started: how they ended (exit status, signal,
// the opener's verdict) is logged with their last output lines and mailed to every
// receiver, through an SMTP server on loopback.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>

#include "smtp_sink_test.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::LogEntries;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::SmtpSink;
using testing::Task;
using testing::WaitFor;
using testing::WithElements;

// Each test follows the same order: start the sink, write scripts and config into this test's own
// install, run zorbex, stop it, then read log and mails. The sink's port goes into the config, so
// the sink has to exist before configure().
class ZorbexTaskResult : public testing::SmtpSinkTest {
protected:
    // The task's param reaches the body as $1. Mode 0755 replaces the file's permission bits;
    // without the execute bit the start itself would fail and the test would never see the
    // script's own outcome.
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto file = folder.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }
    // Two receivers are configured, so one failure makes two messages, and the message counts in
    // the tests are multiples of that. `tasks` goes into the XML unescaped and must already be
    // well-formed.
    void configure(const SmtpSink& sink, const std::string& tasks) {
        install_.write("config.xml",
                       "<settings><front_settings><mail_subject>Störung</mail_subject>"
                       "<mail_text>Der Task &lt;TASKNAME&gt; ist fehlgeschlagen.</mail_text></front_settings>"
                       "<smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
                           sink.serverName() +
                           "</servername><authentify>0</authentify></server></servers><recievers>"
                           "<reciever>a@firma.example</reciever><reciever>b@firma.example</reciever></recievers></smtp>"
                           "<task_list>" + tasks + "</task_list></settings>");
    }
    // An entry reads "task|text": for "Backup", "Backup|Ausgeführt" gives "Ausgeführt". The bar
    // belongs to the compared prefix, so a task named "Backup2" is not taken for "Backup". Log
    // order is kept, and a task without entries gives an empty vector.
    std::vector<std::string> entriesOf(const std::string& task) {
        std::vector<std::string> found;
        for (const auto& entry : LogEntries(install_ / "log.xml"))
            if (entry.rfind(task + "|", 0) == 0) found.push_back(entry.substr(task.size() + 1));
        return found;
    }
    // Stops zorbex before the sink is read, so that no mail is still on its way.
    void stop(ServiceRun& run) {
        ::kill(run.pid(), SIGTERM);
        // A negative result is taken as still running. SIGKILL cannot be caught, so even a zorbex
        // that ignores SIGTERM sends nothing more once the sink is read.
        if (run.wait(20s) < 0) {
            ::kill(run.pid(), SIGKILL);
            run.wait(5s);
        }
    }

    ServiceInstall install_;
};

TEST_F(ZorbexTaskResult, FailingExitAndSignalAreLoggedWithTheLastLinesAndMailed) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // Each fails on its first run only, so that one failure of each is followed.
    const auto once = folder / "once";
    // The marker named by $1 is made before any output, so a run starting a second later already
    // finds it and exits 0. The script prints 12 numbered lines and one on stderr, 13 in all,
    // which is more than the log entry keeps.
    const auto failing = script("failing", "[ -e \"$1\" ] && exit 0; touch \"$1\"\n"
                                           "for i in $(seq 1 12); do echo \"Zeile $i\"; done\n"
                                           "echo 'Fehler auf stderr' >&2\nexit 3");
    // The shell kills itself, so the process zorbex started really dies by a signal. Its marker
    // differs from the other task's; with a shared one, whichever ran first would turn the other's
    // failure into an exit 0.
    const auto killed = script("killed", "[ -e \"$1\" ] && exit 0; touch \"$1\"\necho letzte Worte\nkill -KILL $$");
    configure(*sink, Task("Backup", failing.string(), once.string(), 0, 1, 1) +
                         Task("Abschuss", killed.string(), (folder / "once-killed").string(), 0, 1, 1));

    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    const std::string exited = "Der Task wurde mit dem Status 3 beendet.";
    const std::string signalled = "Der Task wurde durch das Signal SIGKILL beendet.";
    // Only the beginning is compared, because the program's output lines follow the status
    // sentence within the same entry.
    auto has = [&](const std::string& task, const std::string& prefix) {
        const auto entries = entriesOf(task);
        return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.rfind(prefix, 0) == 0; });
    };
    // Two failures times two receivers make four mails. Waiting for the log entries alone could
    // let the stop overtake alerts still on their way. A timeout is recorded without leaving the
    // test, so zorbex is still stopped in order.
    EXPECT_TRUE(WaitFor([&] { return has("Backup", exited) && has("Abschuss", signalled) && sink->messageCount() >= 4; },
                        30s))
        << ReadFile(install_ / "stderr.txt");
    stop(run);

    std::string backupEntry, killedEntry;
    for (const auto& e : entriesOf("Backup"))
        if (e.rfind(exited, 0) == 0) backupEntry = e;
    for (const auto& e : entriesOf("Abschuss"))
        if (e.rfind(signalled, 0) == 0) killedEntry = e;
    // The last ten lines, stdout and stderr together, after a line break.
    std::string lines;
    // Of the 13 lines the first three drop out: "Zeile 4" to "Zeile 12" are nine, and the stderr
    // line is the tenth.
    for (int i = 4; i <= 12; ++i) lines += "\nZeile " + std::to_string(i);
    EXPECT_EQ(backupEntry, exited + lines + "\nFehler auf stderr");
    EXPECT_EQ(killedEntry, signalled + "\nletzte Worte");
    // "Ausgeführt" came first, the outcome after it; a run that exits 0 adds nothing.
    const auto backup = entriesOf("Backup");
    ASSERT_GE(backup.size(), 2u);
    EXPECT_EQ(backup[0], "Ausgeführt");
    EXPECT_EQ(std::count_if(backup.begin(), backup.end(), [](const auto& e) { return e != "Ausgeführt"; }), 1);

    const auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 4u);
    // The two tasks may fail in either order, so mails are grouped by body instead of compared by
    // position. Within one body the receivers must still come in configured order. A body that
    // never arrived gives an empty vector and fails the comparison.
    std::map<std::string, std::vector<std::string>> receiversByBody;
    for (const auto& mail : mails) receiversByBody[mail.body].push_back(mail.rcptTos.at(0));
    const std::vector<std::string> both{"a@firma.example", "b@firma.example"};
    // The body is the configured text with the quoted task name in place of <TASKNAME>, then a
    // blank line and the complete log entry, output lines included.
    EXPECT_EQ(receiversByBody["Der Task \"Backup\" ist fehlgeschlagen.\n\n" + backupEntry], both);
    EXPECT_EQ(receiversByBody["Der Task \"Abschuss\" ist fehlgeschlagen.\n\n" + killedEntry], both);
}

TEST_F(ZorbexTaskResult, TheOpenersVerdictIsTheOutcomeOfADocumentTask) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // A stand-in opener that answers by the document's name; zorbex finds it on its PATH.
    const auto openerDir = folder / "opener";
    std::filesystem::create_directory(openerDir);
    const auto opener = openerDir / "xdg-open";
    // "ok" matches no pattern and exits 0 at once; "busy" sleeps 8 s and then also exits 0. The
    // temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(opener) << "#!/bin/sh\ncase \"$1\" in\n*busy*) sleep 8 ;;\n*none*) exit 3 ;;\n*missing*) exit 2 ;;\n"
                             "*odd*) exit 7 ;;\nesac\nexit 0\n";
    std::filesystem::permissions(opener, std::filesystem::perms(0755));
    // Every two seconds each document is opened again.
    std::string tasks;
    for (const char* name : {"ok", "busy", "none", "missing", "odd"}) {
        const auto document = folder.write(std::string(name) + ".txt", "text");
        tasks += Task(std::string("Dok-") + name, document.string(), "", 0, 1, 2);
    }
    configure(*sink, tasks);

    // Copied into a string because setenv may invalidate the pointer getenv returned. A child
    // takes over the environment as it is when started, so PATH is changed only around the start
    // of zorbex and other tests keep the old one.
    const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (openerDir.string() + ":" + oldPath).c_str(), 1);
    ServiceRun run(install_.path());
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_GT(run.pid(), 0);

    // The oldest entry counts, so repeated runs don't change the result. An empty string means
    // that nothing has been logged for the task yet.
    auto first = [&](const std::string& task) {
        const auto entries = entriesOf(task);
        return entries.empty() ? std::string() : entries.front();
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return !first("Dok-busy").empty(); }, 20s)) << ReadFile(install_ / "stderr.txt");
    const auto busyAfter = std::chrono::steady_clock::now() - started;
    // Three failing documents times two receivers give six. Since the openings repeat, more may
    // arrive before the stop, which is why only an even number is asked for below.
    EXPECT_TRUE(WaitFor([&] { return sink->messageCount() >= 6; }, 20s));
    stop(run);

    EXPECT_EQ(first("Dok-ok"), "Ausgeführt");
    EXPECT_EQ(first("Dok-busy"), "Ausgeführt");
    EXPECT_GE(busyAfter, 4s) << "an opener still busy counts as started only after the wait";
    EXPECT_EQ(first("Dok-none"), "Es ist kein Programm mit dieser Dateiendung verknüpft");
    EXPECT_EQ(first("Dok-missing"), "Die angegebene Datei wurde nicht gefunden");
    EXPECT_EQ(first("Dok-odd"), "Ein unbekannter Fehler ist aufgetreten");
    // Alerts for the three failures, one per receiver each (every run fails again).
    const auto mails = sink->messages();
    EXPECT_EQ(mails.size() % 2, 0u);
    // The alert of a failed opening is that of a failed start: the configured text alone.
    for (const auto& mail : mails)
        EXPECT_TRUE(mail.body == "Der Task \"Dok-none\" ist fehlgeschlagen." ||
                    mail.body == "Der Task \"Dok-missing\" ist fehlgeschlagen." ||
                    mail.body == "Der Task \"Dok-odd\" ist fehlgeschlagen.")
            << mail.body;
}

// `task` (an element "<task>...</task>") with `extra` elements added at its end.
// A task element with the optional switches, start time 00:00:00 (flag 2).
std::string StartTimeTask(const std::string& name, const std::string& exe, const std::string& param,
                          const std::string& extra) {
    // The texts are inserted unescaped, so a name or path containing & or < would break the
    // configuration. Midnight as start time has already passed at whatever hour the test runs.
    return "<task><name>" + name + "</name><exe>" + exe + "</exe><param>" + param +
           "</param><visible>0</visible><type>0</type><flag>2</flag>"
           "<interval><sec>-1</sec><min>-1</min><hour>-1</hour></interval>"
           "<start><sec>0</sec><min>0</min><hour>0</hour></start>"
           "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day>" + extra + "</task>";
}

// A reload (SIGHUP) leaves started programs running; how they end is still told.
TEST_F(ZorbexTaskResult, AProgramStartedBeforeAReloadIsFollowedToItsEnd) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // The marker appears before the two-second sleep, so once it exists the program is running and
    // the reload falls into its run. Later runs find the marker and exit 0, which leaves exactly
    // one exit with status 5.
    const auto slow = script("slow", "[ -e \"$1\" ] && exit 0; touch \"$1\"\nsleep 2\nexit 5");
    configure(*sink, Task("Langsam", slow.string(), (folder / "once").string(), 0, 1, 1));
    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder / "once"); }, 10s)) << ReadFile(install_ / "stderr.txt");
    ::kill(run.pid(), SIGHUP);
    const std::string exited = "Der Task wurde mit dem Status 5 beendet.";
    EXPECT_TRUE(WaitFor([&] { const auto e = entriesOf("Langsam"); return std::count(e.begin(), e.end(), exited) == 1 && sink->messageCount() >= 2; }, 20s))
        << ReadFile(install_ / "stderr.txt");
    stop(run);
    // One failure, two receivers: the reload neither lost the alert nor sent it twice.
    EXPECT_EQ(sink->messageCount(), 2);
}

TEST_F(ZorbexTaskResult, OverlappingStartsAreSkippedWithoutAlert) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // A run lasts three seconds while a start is due every second, so starts keep meeting a run
    // that is still going.
    const auto slow = script("slow", "echo . >> \"$1\"; sleep 3");
    configure(*sink, WithElements(Task("Langsam", slow.string(), (folder / "runs").string(), 0, 1, 1),
                                  "<no_overlap>1</no_overlap>"));
    ServiceRun run(install_.path());
    const std::string skipped = "Der Task wurde nicht gestartet, da er noch läuft.";
    EXPECT_TRUE(WaitFor([&] { const auto e = entriesOf("Langsam"); return std::count(e.begin(), e.end(), skipped) >= 3; }, 20s))
        << ReadFile(install_ / "stderr.txt");
    stop(run);
    const auto entries = entriesOf("Langsam");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "Ausgeführt");
    // Never two runs at once: every start after the first follows a skip.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Each run writes its line before it sleeps, and the log shows a skip between two starts.
        // Two neighbouring "Ausgeführt" entries would mean that a start came without the running
        // program being noticed.
        if (entries[i] == "Ausgeführt") {
            EXPECT_EQ(entries[i - 1], skipped);
        }
    }
    // Each run appends a full stop and a line break, two bytes, so three runs make six. This
    // compares the programs that really ran with the starts the log claims.
    EXPECT_EQ(ReadFile(folder / "runs").size(), static_cast<std::size_t>(std::count(entries.begin(), entries.end(), "Ausgeführt")) * 2);
    EXPECT_EQ(sink->messageCount(), 0);
}

TEST_F(ZorbexTaskResult, AMissedStartTimeIsMadeUpOnceAfterTheServiceStart) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // If the day turned during the test, 00:00:00 would come due in the regular way and both tasks
    // would start, whatever their switch says.
    if (local.tm_hour == 23 && local.tm_min == 59 && local.tm_sec > 30) GTEST_SKIP() << "too close to midnight";
    auto sink = startSink();
    ASSERT_TRUE(sink);
    const auto mark = script("mark", "echo . >> \"$1\"");
    // Start time 00:00:00 has passed today while no service ran; only the task with the
    // switch makes it up.
    configure(*sink, StartTimeTask("Nachholen", mark.string(), (folder / "caught").string(), "<catch_up>1</catch_up>") +
                         StartTimeTask("Verpasst", mark.string(), (folder / "missed").string(), ""));
    {
        ServiceRun run(install_.path());
        EXPECT_TRUE(WaitFor([&] { return entriesOf("Nachholen").size() >= 2; }, 20s)) << ReadFile(install_ / "stderr.txt");
        // Leaves time for a second make-up, or for a start of the task without the switch, to show
        // up before the exact comparison.
        std::this_thread::sleep_for(1500ms);
        stop(run);
    }
    EXPECT_EQ(entriesOf("Nachholen"), (std::vector<std::string>{"Ausgeführt", "Der Start wurde nachgeholt."}));
    EXPECT_TRUE(entriesOf("Verpasst").empty());
    EXPECT_EQ(ReadFile(folder / "caught"), ".\n");
    const std::string state = ReadFile(install_ / "zorbex.state");
    // The blank before and the line break after the name make sure that a longer name containing
    // it does not match.
    EXPECT_NE(state.find(" Nachholen\n"), std::string::npos) << state;

    // It ran today: the next start does not make it up again.
    {
        // Runs on the same install, so it finds the state and the log of the first run. That one
        // is already stopped and destroyed at the end of its block.
        ServiceRun again(install_.path());
        const auto started = [&] {
            const auto e = entriesOf("zorbex");
            // The log carries on across starts: the first entry is from the run before, the second
            // shows that this one is up.
            return std::count(e.begin(), e.end(), " [plandrel Dienst gestartet]") == 2;
        };
        EXPECT_TRUE(WaitFor(started, 30s)) << ReadFile(install_ / "stderr.txt");
        std::this_thread::sleep_for(2s);  // a make-up would come now
        stop(again);
    }
    EXPECT_EQ(entriesOf("Nachholen").size(), 2u);
    EXPECT_EQ(ReadFile(folder / "caught"), ".\n");
}

// Every task's last run is remembered, but a burst of outcomes costs one write of
// zorbex.state: twenty tasks that each start every second must not rewrite it twenty
// times a second, and what the stop leaves holds their results.
TEST_F(ZorbexTaskResult, ManyOutcomesAreRememberedWithOneWriteASecondAtMost) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    const auto mark = script("mark", "echo . >> \"$1\"");
    std::string tasks;
    for (int i = 0; i < 20; ++i) tasks += Task("Oft" + std::to_string(i), mark.string(), (folder / "runs").string(), 0, 1, 1);
    configure(*sink, tasks);
    // Each replacement of the file is a rename into the folder.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, install_.path().c_str(), IN_MOVED_TO), 0);
    const auto began = std::chrono::steady_clock::now();
    ServiceRun run(install_.path());
    EXPECT_TRUE(WaitFor([&] { return entriesOf("Oft19").size() >= 4; }, 30s)) << ReadFile(install_ / "stderr.txt");
    stop(run);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    int writes = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t count; (count = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "zorbex.state") ++writes;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, seconds + 2) << "written " << writes << " times in " << seconds << " s";
    const std::string state = ReadFile(install_ / "zorbex.state");
    for (int i = 0; i < 20; ++i) EXPECT_NE(state.find(" Oft" + std::to_string(i) + "\n"), std::string::npos) << state;
}

// RSS of a process in kB.
long ResidentKb(pid_t pid) {
    // For "VmRSS:   5120 kB" the six characters of the label are cut off, and stol skips the
    // blanks and stops at " kB", giving 5120. The result is -1 when the file cannot be opened or
    // has no such line.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(ZorbexTaskResult, AChattyProgramNeitherBlocksNorGrowsTheService) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // Made by the script's last command, so it exists only once a run has written all its output.
    const auto done = folder / "done";
    // 40 MB of output, short lines and one very long one, then a mark.
    const auto chatty = script("chatty", "[ -e \"$1\" ] && exit 0\nyes 'eine Zeile Ausgabe' | head -c 20000000\n"
                                         "head -c 20000000 /dev/zero | tr '\\0' x\necho\ntouch \"$1\"");
    const auto beats = folder / "beats";
    const auto beat = script("beat", "echo . >> \"$1\"");
    configure(*sink, Task("Gesprächig", chatty.string(), done.string(), 0, 1, 1) +
                         Task("Takt", beat.string(), beats.string(), 0, 1, 1));

    ServiceRun run(install_.path());
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return !entriesOf("Takt").empty(); }, 20s)) << ReadFile(install_ / "stderr.txt");
    // Measured only after the first beat is logged, so that memory taken while starting up does
    // not count as growth.
    const long before = ResidentKb(run.pid());
    long peak = before;
    EXPECT_TRUE(WaitFor(
        [&] {
            // Sampled at each poll, because memory could be given back before the script ends. A
            // failed reading of -1 never lowers the peak.
            peak = std::max(peak, ResidentKb(run.pid()));
            return std::filesystem::exists(done);
        },
        60s));
    const auto beatsAtEnd = ReadFile(beats).size();
    // Room for two beats, of which one is enough, so a slow machine does not fail the test.
    std::this_thread::sleep_for(2500ms);
    EXPECT_GT(ReadFile(beats).size(), beatsAtEnd) << "the service keeps its cadence";
    stop(run);
    // The limit is 4096 kB, about a tenth of the output, so keeping the whole output or just the
    // one long line of 20 MB would exceed it.
    EXPECT_LT(peak - before, 4 * 1024) << "kB of service memory grown while reading 40 MB";
    for (const auto& entry : entriesOf("Gesprächig")) EXPECT_EQ(entry, "Ausgeführt");
}

}  // namespace
}  // namespace plandrel
