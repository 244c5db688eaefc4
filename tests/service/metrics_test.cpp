/*
 * Follows a task's state on its way to the text file that node_exporter reads: escaping and line
 * format, rendering of the facts, the publisher that joins the host's task list with the outcomes
 * noted since the start, the throttle that spaces the writes, and the file put into its folder.
 * Format, throttle and file are tested directly, so a failure points at one step, while the
 * publisher tests run them together. Times are fixed Unix seconds or a clock moved by hand. The
 * file tests change the umask of the whole process and put it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "service/metrics/exposition_format.h"
#include "service/metrics/metrics_file.h"
#include "service/metrics/metrics_publisher.h"
#include "service/metrics/metrics_text.h"
#include "service/metrics/write_throttle.h"
#include "tests/common/temp_dir.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TempDir;

// Compares whole lines: the added newline lets the first line match too, and the one behind `line`
// keeps a prefix from matching. In "a 1\n" the line "a 1" is found, "a" is not. A last line
// without a newline is not found.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Looks just at how a line begins, so a series can be asked for whatever its value, which is what
// a check for absence needs. HELP and TYPE lines begin with "#" and do not match a metric name.
bool HasSeries(const std::string& text, const std::string& seriesStart) {
    return ("\n" + text).find("\n" + seriesStart) != std::string::npos;
}

// Expects rather than asserts, so one run reports all the missing lines, each with the full text.
void ExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
}

TEST(MetricsFormat, LabelValuesAndHelpTextsAreEscapedAsTheFormatAsks) {
    // Backslash and newline are escaped in both places, the double quote just in label values,
    // since a help text is not quoted. Tabs and UTF-8 characters pass unchanged.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        // raw, as a label value, as a help text
        {"Sicherung", "Sicherung", "Sicherung"},
        {R"(C:\Pfad)", R"(C:\\Pfad)", R"(C:\\Pfad)"},
        {"\"zitiert\"", "\\\"zitiert\\\"", "\"zitiert\""},
        {"zwei\nZeilen", "zwei\\nZeilen", "zwei\\nZeilen"},
        {"Größe\t€", "Größe\t€", "Größe\t€"},
    };
    for (const auto& [raw, label, help] : cases) {
        EXPECT_EQ(EscapeLabelValue(raw), label) << raw;
        EXPECT_EQ(EscapeHelpText(raw), help) << raw;
    }
}

TEST(MetricsFormat, FamiliesHaveHelpAndTypeAndLabelsAreEscaped) {
    ExpositionText out;
    out.Family("plandrel_a_total", "Eins\nzwei", MetricType::Counter);
    // Labels come out in the order given here, not sorted: task before result.
    out.Sample("plandrel_a_total", LabelSet({{"task", "x\"y"}, {"result", "success"}}), 3);
    out.Family("plandrel_c_seconds", "Ohne Labels.", MetricType::Gauge);
    // An empty label set must leave out the braces as well, and a negative value is written as it
    // is.
    out.Sample("plandrel_c_seconds", LabelSet({}), -4);
    EXPECT_EQ(out.text(),
              "# HELP plandrel_a_total Eins\\nzwei\n"
              "# TYPE plandrel_a_total counter\n"
              "plandrel_a_total{task=\"x\\\"y\",result=\"success\"} 3\n"
              "# HELP plandrel_c_seconds Ohne Labels.\n"
              "# TYPE plandrel_c_seconds gauge\n"
              "plandrel_c_seconds -4\n");
}

// Three tasks that show every absence: a program with a full history, one a signal ended,
// and a reboot task that never runs and has no exit at all.
std::vector<TaskMetricFacts> SampleTasks() {
    // In order: name, last start, last success, last failure, next run, last exit status, whether
    // it runs, and the runs by outcome. The name holds a quote, a backslash and a newline, the
    // three characters a label value has to escape.
    TaskMetricFacts backup{"Sicherung \"C:\\neu\"\nZeile", 1797400000, 1797300000, 1797400100, 1797486400, 3, true, {}};
    // The index follows the order of the outcome words in the output: 0 started, 1 success, 2
    // failed, 3 signal. A new outcome put in between would shift these.
    backup.runs[1] = 5;  // success
    backup.runs[2] = 2;  // failed
    // An exit status of -9 stands for an end by signal 9. This task has no success, so that series
    // must be missing for it.
    TaskMetricFacts killed{"Abbruch", 1797400000, std::nullopt, 1797400010, 1797400600, -9, false, {}};
    killed.runs[3] = 1;
    TaskMetricFacts reboot{"Neustart", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, {}};
    return {backup, killed, reboot};
}

TEST(MetricsText, SeriesExistOnlyWhereTheTaskHasTheFact) {
    // The four numbers are the service's start time, reload requests, log entries not written and
    // mails not sent, as the expected lines below show.
    const std::string text = RenderMetrics({1797000000, 2, 1, 4}, SampleTasks());
    // The name as it must look after escaping. In the raw string \n is a backslash and an n, so
    // the label stays on one line.
    const std::string backup = R"(task="Sicherung \"C:\\neu\"\nZeile")";
    // The plain literals are wrapped in std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& line : {
             "plandrel_task_last_start_timestamp_seconds{" + backup + "} 1797400000",
             "plandrel_task_last_success_timestamp_seconds{" + backup + "} 1797300000",
             "plandrel_task_last_failure_timestamp_seconds{" + backup + "} 1797400100",
             "plandrel_task_next_run_timestamp_seconds{" + backup + "} 1797486400",
             "plandrel_task_last_exit_status{" + backup + "} 3",
             "plandrel_task_running{" + backup + "} 1",
             "plandrel_task_runs_total{" + backup + ",result=\"failed\"} 2",
             "plandrel_task_runs_total{" + backup + ",result=\"success\"} 5",
             std::string("plandrel_task_last_exit_status{task=\"Abbruch\"} -9"),
             std::string("plandrel_task_running{task=\"Neustart\"} 0"),
             std::string("plandrel_task_runs_total{task=\"Neustart\",result=\"caught_up\"} 0"),
             std::string("plandrel_service_start_time_seconds 1797000000"),
             std::string("plandrel_service_reloads_total 2"),
             std::string("plandrel_log_entries_unwritten_total 1"),
             std::string("plandrel_mails_failed_total 4"),
             std::string("# TYPE plandrel_task_runs_total counter"),
             std::string("# TYPE plandrel_task_next_run_timestamp_seconds gauge"),
         })
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
    // Asked by prefix, so an entry with the value 0 would fail as well: a time of 0 would be read
    // as a moment in 1970, not as "never".
    for (const char* absent : {"plandrel_task_next_run_timestamp_seconds{task=\"Neustart\"}",
                               "plandrel_task_last_exit_status{task=\"Neustart\"}",
                               "plandrel_task_last_start_timestamp_seconds{task=\"Neustart\"}",
                               "plandrel_task_last_success_timestamp_seconds{task=\"Abbruch\"}",
                               "plandrel_task_last_failure_timestamp_seconds{task=\"Neustart\"}"})
        EXPECT_FALSE(HasSeries(text, absent)) << absent;
    // Every outcome word is a counter of every task, zero or not, so rate() sees the first run.
    for (const OutcomeKind kind : kAllOutcomeKinds)
        EXPECT_TRUE(HasSeries(text, "plandrel_task_runs_total{task=\"Abbruch\",result=\"" + std::string(OutcomeWord(kind)) + "\"}"))
            << OutcomeWord(kind);
}

// The whole file, byte for byte, in its order: what node_exporter has read so far must stay
// what it reads, however the text is made. A family no task has a fact of is left out.
TEST(MetricsText, TheWholeTextInItsOrder) {
    // The first task is left out on purpose. It is the one with a last success, so that family
    // disappears here together with its HELP and TYPE lines. The families follow one another with
    // the tasks inside each in list order, and the service's own values come last.
    const std::vector<TaskMetricFacts> all = SampleTasks();
    EXPECT_EQ(RenderMetrics({1797000000, 2, 1, 4}, {all[1], all[2]}),
              "# HELP plandrel_task_last_start_timestamp_seconds Unix time of the task's last start.\n"
              "# TYPE plandrel_task_last_start_timestamp_seconds gauge\n"
              "plandrel_task_last_start_timestamp_seconds{task=\"Abbruch\"} 1797400000\n"
              "# HELP plandrel_task_last_failure_timestamp_seconds Unix time of the task's last run that failed, was ended by a signal or could not start.\n"
              "# TYPE plandrel_task_last_failure_timestamp_seconds gauge\n"
              "plandrel_task_last_failure_timestamp_seconds{task=\"Abbruch\"} 1797400010\n"
              "# HELP plandrel_task_next_run_timestamp_seconds Unix time of the task's next start.\n"
              "# TYPE plandrel_task_next_run_timestamp_seconds gauge\n"
              "plandrel_task_next_run_timestamp_seconds{task=\"Abbruch\"} 1797400600\n"
              "# HELP plandrel_task_last_exit_status Exit status of the task's last program run; a signal that ended it as its negated number.\n"
              "# TYPE plandrel_task_last_exit_status gauge\n"
              "plandrel_task_last_exit_status{task=\"Abbruch\"} -9\n"
              "# HELP plandrel_task_running 1 while a program the task started still runs.\n"
              "# TYPE plandrel_task_running gauge\n"
              "plandrel_task_running{task=\"Abbruch\"} 0\n"
              "plandrel_task_running{task=\"Neustart\"} 0\n"
              "# HELP plandrel_task_runs_total Runs of the task by outcome.\n"
              "# TYPE plandrel_task_runs_total counter\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"started\"} 0\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"success\"} 0\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"failed\"} 0\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"signal\"} 1\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"start_failed\"} 0\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"skipped\"} 0\n"
              "plandrel_task_runs_total{task=\"Abbruch\",result=\"caught_up\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"started\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"success\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"failed\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"signal\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"start_failed\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"skipped\"} 0\n"
              "plandrel_task_runs_total{task=\"Neustart\",result=\"caught_up\"} 0\n"
              "# HELP plandrel_service_start_time_seconds Unix time of the service's start.\n"
              "# TYPE plandrel_service_start_time_seconds gauge\n"
              "plandrel_service_start_time_seconds 1797000000\n"
              "# HELP plandrel_service_reloads_total Reload requests since the start, refused settings included.\n"
              "# TYPE plandrel_service_reloads_total counter\n"
              "plandrel_service_reloads_total 2\n"
              "# HELP plandrel_log_entries_unwritten_total Log entries that could not be written to log.xml.\n"
              "# TYPE plandrel_log_entries_unwritten_total counter\n"
              "plandrel_log_entries_unwritten_total 1\n"
              "# HELP plandrel_mails_failed_total Alert and log mails that could not be sent.\n"
              "# TYPE plandrel_mails_failed_total counter\n"
              "plandrel_mails_failed_total 4\n");
}

// promtool is Prometheus's own parser and linter: what it accepts, the collector reads.
TEST(MetricsText, PromtoolAcceptsTheFile) {
    // Needs promtool on the PATH: without it the shell returns a status other than 0 and the test
    // fails. Both output streams go to out.txt, so that the failure message can show what promtool
    // objected to.
    TempDir dir;
    const auto file = dir.write("plandrel.prom", RenderMetrics({1797000000, 0, 0, 0}, SampleTasks()));
    const std::string command = "promtool check metrics < " + file.string() + " > " + (dir / "out.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "out.txt");
}

// The task statuses are the one source of the times (they outlive a restart); the outcomes
// noted since the start add only the counters and the last exit.
TEST(MetricsPublisher, OutcomesAndTaskStatusesMakeOneTasksFacts) {
    // The two times are the next run and the last start. The last value, 4711, is what makes the
    // task count as running further down; the other task has none and shows 0.
    TaskStatus backup{"Sicherung", "Standard Task", "alle 00:05:00", "2026-12-16T08:05:00+00:00", "2026-12-16T08:00:00+00:00",
                      "status 3", 4711};
    backup.lastSuccess = "2026-12-16T07:55:10+00:00";
    // The offset has to be applied: 09:00:20+01:00 is 08:00:20 UTC, 20 s after the start at
    // 1797408000, so 1797408020 is expected.
    backup.lastFailure = "2026-12-16T09:00:20+01:00";
    // Here the name already carries its bad byte in readable form, as a backslash and "xff". Label
    // escaping then doubles the backslash in the output.
    TaskStatus reboot{"Ohne\\xff", "Reboot Task", "wird nie ausgeführt", {}, {}, {}, {}};
    reboot.lastFailure = "2026-12-16T08:06:40+00:00";
    std::vector<TaskStatus> statuses{backup, reboot};
    // No folder is set: this test reads the text straight from Text() and needs no file.
    MetricsSetup setup;
    // Captured by reference, so the changes made to `statuses` further down are seen by the next
    // Text().
    setup.statuses = [&statuses] { return statuses; };
    MetricsPublisher metrics(std::move(setup));
    // Right after a start: the remembered times, every counter at 0, no exit yet.
    std::string text = metrics.Text();
    ExpectLines(text, {
             "plandrel_task_last_start_timestamp_seconds{task=\"Sicherung\"} 1797408000",
             "plandrel_task_last_success_timestamp_seconds{task=\"Sicherung\"} 1797407710",
             "plandrel_task_last_failure_timestamp_seconds{task=\"Sicherung\"} 1797408020",
             "plandrel_task_last_failure_timestamp_seconds{task=\"Ohne\\\\xff\"} 1797408400",
             "plandrel_task_runs_total{task=\"Sicherung\",result=\"failed\"} 0",
         });
    // Although the task's status text says "status 3", an exit status is shown only once an
    // outcome has brought one.
    EXPECT_FALSE(HasSeries(text, "plandrel_task_last_exit_status{"));
    EXPECT_FALSE(HasSeries(text, "plandrel_task_last_success_timestamp_seconds{task=\"Ohne"));

    // Leaves exit status and signal unset; the outcomes that have one get it below.
    const auto outcome = [](OutcomeKind kind, std::time_t at) {
        TaskOutcome o;
        o.task = "Sicherung";
        o.kind = kind;
        o.at = at;
        return o;
    };
    TaskOutcome success = outcome(OutcomeKind::Success, 1797408000);
    success.exitStatus = 0;
    TaskOutcome failed = outcome(OutcomeKind::Failed, 1797408300);
    failed.exitStatus = 3;
    TaskOutcome killed = outcome(OutcomeKind::Signal, 1797408600);
    // Appears as -15 in the last exit status, the negated signal number.
    killed.signal = 15;
    // A reboot that failed has no exit; its name is no UTF-8 and comes raw.
    TaskOutcome rebootFailed = outcome(OutcomeKind::Failed, 1797408400);
    // The raw byte, unlike the status above with its readable form. Both must end up as one task,
    // or this failure would not be counted at the task shown in the list.
    rebootFailed.task = "Ohne\xff";
    // The signal comes last, so it decides the last exit status although a failure with status 3
    // was noted before. Two starts, one skip and one signal give the counters checked below.
    for (const TaskOutcome& o : {outcome(OutcomeKind::Started, 1797407990), success, outcome(OutcomeKind::Started, 1797408290),
                                 failed, rebootFailed, outcome(OutcomeKind::Skipped, 1797408500), killed})
        metrics.Note(o);
    text = metrics.Text();
    // The success noted at 1797408000 does not move the series: it stays at 1797407710, which is
    // what the task status says.
    ExpectLines(text, {
             "plandrel_task_next_run_timestamp_seconds{task=\"Sicherung\"} 1797408300",
             "plandrel_task_last_exit_status{task=\"Sicherung\"} -15",
             // The outcomes do not make times of their own: the statuses' stay.
             "plandrel_task_last_success_timestamp_seconds{task=\"Sicherung\"} 1797407710",
             "plandrel_task_last_failure_timestamp_seconds{task=\"Sicherung\"} 1797408020",
             "plandrel_task_running{task=\"Sicherung\"} 1",
             "plandrel_task_runs_total{task=\"Sicherung\",result=\"started\"} 2",
             "plandrel_task_runs_total{task=\"Sicherung\",result=\"skipped\"} 1",
             "plandrel_task_runs_total{task=\"Sicherung\",result=\"signal\"} 1",
             // A name that is no UTF-8 appears as --list shows it.
             "plandrel_task_running{task=\"Ohne\\\\xff\"} 0",
             "plandrel_task_runs_total{task=\"Ohne\\\\xff\",result=\"failed\"} 1",
         });
    // The failure of this task brought no exit status, so the series must stay away instead of
    // showing 0.
    EXPECT_FALSE(HasSeries(text, "plandrel_task_last_exit_status{task=\"Ohne"));

    // A later failure with a status replaces the signal.
    metrics.Note(failed);
    text = metrics.Text();
    // The same outcome noted a second time: the last one noted wins, so 3 takes the place of -15.
    EXPECT_TRUE(HasLine(text, "plandrel_task_last_exit_status{task=\"Sicherung\"} 3")) << text;
    // A later success the host remembers moves the series.
    statuses[0].lastSuccess = "2026-12-16T08:10:00+00:00";
    // 08:10:00 is 600 s after the start at 1797408000. No outcome was noted for it; the changed
    // status alone is enough.
    EXPECT_TRUE(HasLine(metrics.Text(), "plandrel_task_last_success_timestamp_seconds{task=\"Sicherung\"} 1797408600"));
    // A task gone from the task list (a reload) is no longer shown; its counters are kept.
    statuses.erase(statuses.begin());
    EXPECT_FALSE(HasSeries(metrics.Text(), "plandrel_task_runs_total{task=\"Sicherung\""));
}

// A host that stops has no task list any more: the file keeps the tasks it last showed, so
// that their next runs fall behind as a stopped service's must.
TEST(MetricsPublisher, AHostWithoutTasksLeavesTheLastFileAsItWas) {
    TempDir dir;
    std::vector<TaskStatus> statuses{{"Sicherung", "Standard Task", "alle 00:05:00", "2026-12-16T08:05:00+00:00", {}, {}, {}}};
    MetricsSetup setup;
    // With a folder set the publisher writes its file there.
    setup.folder = dir.path();
    setup.statuses = [&statuses] { return statuses; };
    MetricsPublisher metrics(std::move(setup));
    metrics.Started(1797408000);
    const auto file = dir / kMetricsFileName;
    ASSERT_TRUE(testing::WaitForFile(file));
    // The text to compare with at the end, taken while the host still has its task.
    const std::string written = ReadFile(file);
    EXPECT_TRUE(HasSeries(written, "plandrel_task_next_run_timestamp_seconds{task=\"Sicherung\"}")) << written;

    // From here on the host reports an empty list, as it does when it stops.
    statuses.clear();
    TaskOutcome ended;
    ended.task = "Sicherung";
    ended.kind = OutcomeKind::Failed;
    metrics.Note(ended);
    // Makes sure that a write is really waiting. Without one the file would stay the same for the
    // wrong reason.
    ASSERT_TRUE(metrics.WritePending());
    metrics.Flush();
    EXPECT_FALSE(metrics.WritePending());
    // Identical although a failure was noted in between: the empty task list must neither drop the
    // task's series nor change a counter in the file.
    EXPECT_EQ(ReadFile(file), written);
}

// The delay is the gap less the time since the last write, held between 0 and the whole gap. With
// the last write 300 ms ago, 1000 - 300 = 700 ms are left; after 1000 ms or more it is 0. A last
// write 5 s in the future would give 6000 ms and is cut to 1000.
TEST(MetricsThrottle, WritesAtOnceAfterAQuietSecondElseWhenTheSecondIsOver) {
    const SteadyTime t0{std::chrono::seconds(1000)};
    // Each row holds the last write, the present moment and the delay expected with a gap of 1 s.
    const std::tuple<std::optional<SteadyTime>, SteadyTime, std::chrono::milliseconds> cases[] = {
        {std::nullopt, t0, 0ms},            // the first write
        {t0, t0, 1000ms},                   // just written
        {t0, t0 + 300ms, 700ms},
        {t0, t0 + 1000ms, 0ms},
        {t0, t0 + 1h, 0ms},
        {t0 + 5s, t0, 1000ms},              // a clock that went back waits a whole gap
    };
    for (const auto& [last, now, delay] : cases)
        EXPECT_EQ(NextWriteDelay(last, now, 1s), delay) << (now - t0).count();
}

TEST(MetricsThrottle, ABurstIsOneWriteAndNothingIsArmedWithoutAChange) {
    SteadyTime now{std::chrono::seconds(1000)};
    int writes = 0;
    // The throttle reads this clock, which moves only when the test moves it, so the delays it
    // works out are exact. The writes are just counted.
    WriteThrottle throttle([&now] { return now; }, [&writes] { ++writes; });
    EXPECT_FALSE(throttle.Armed()) << "an idle service arms nothing";
    // The first change finds no earlier write and arms one without delay; the other 999 come while
    // it is waiting and must not add any.
    for (int i = 0; i < 1000; ++i) throttle.Changed();
    ASSERT_TRUE(testing::WaitUntil([&] { return writes > 0; }));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(throttle.Armed()) << "a write arms no next one by itself";

    // The last write was at the clock's old value, so 300 ms have passed for the throttle however
    // long the test really took.
    now += 300ms;
    throttle.Changed();
    throttle.Changed();
    EXPECT_TRUE(throttle.Armed());
    EXPECT_EQ(throttle.ArmedFor(), 700ms);
    ASSERT_TRUE(testing::WaitUntil([&] { return writes > 1; }));
    // Two changes, one write: the second found the timer armed.
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(throttle.Armed());

    // At the stop a waiting write happens at once; with none waiting nothing is written.
    throttle.Flush();
    EXPECT_EQ(writes, 2);
    // The write before happened with the clock at 300 ms, so this change would have to wait 900
    // ms. That leaves Flush something to bring forward.
    now += 100ms;
    throttle.Changed();
    ASSERT_TRUE(throttle.Armed());
    throttle.Flush();
    EXPECT_EQ(writes, 3);
    EXPECT_FALSE(throttle.Armed());
}

// Sorted, because a directory is listed in no fixed order.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link shows its own type and not that of its target; the link test
// relies on this. For a missing file the mode stays 0.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_mode;
}

TEST(MetricsFile, IsPutInPlaceWholeWithMode644WhateverWasThere) {
    TempDir dir;
    const auto file = dir / kMetricsFileName;
    // With this mask a file created with mode 0644 would end up as 0600, unreadable for other
    // accounts. The writer has to set the mode whatever the mask says.
    const mode_t umask = ::umask(077);
    ASSERT_TRUE(WriteMetricsFile(dir.path(), "eins\n").ok());
    EXPECT_EQ(ModeOf(file) & 07777, 0644u);
    ::chmod(file.c_str(), 0600);
    // The old file now has mode 0600, and the new one must not take that over.
    ASSERT_TRUE(WriteMetricsFile(dir.path(), "zwei\n").ok());
    ::umask(umask);
    EXPECT_EQ(ReadFile(file), "zwei\n");
    EXPECT_EQ(ModeOf(file) & 07777, 0644u);
    // The file's own name must be the only entry left after two writes.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{kMetricsFileName}) << "no temporary stays behind";
}

TEST(MetricsFile, NoSymbolicLinkIsFollowed) {
    TempDir dir;
    // Lies outside the target folder and is what the link points to; if the writer opened the file
    // by its name, this text would be overwritten.
    const auto victim = dir.write("fremd.txt", "fremd\n");
    std::filesystem::create_directory(dir / "metriken");
    std::filesystem::create_symlink(victim, dir / "metriken" / kMetricsFileName);
    ASSERT_TRUE(WriteMetricsFile(dir / "metriken", "neu\n").ok());
    EXPECT_EQ(ReadFile(victim), "fremd\n");
    // The link itself has been replaced by a regular file, not written through.
    EXPECT_TRUE(S_ISREG(ModeOf(dir / "metriken" / kMetricsFileName)));
    EXPECT_EQ(ReadFile(dir / "metriken" / kMetricsFileName), "neu\n");

    // Now the folder is reached through a link. That is refused as a whole, and the error must
    // name the path so that the setting can be found.
    std::filesystem::create_directory_symlink(dir / "metriken", dir / "verweis");
    const Result<> refused = WriteMetricsFile(dir / "verweis", "über den Verweis\n");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("verweis"), std::string::npos) << refused.error();
    EXPECT_EQ(ReadFile(dir / "metriken" / kMetricsFileName), "neu\n");

    // Writing does not create a missing folder; that is left to MakeMetricsFolder.
    EXPECT_FALSE(WriteMetricsFile(dir / "fehlt", "x").ok());
}

TEST(MetricsFile, AMissingFolderIsMadeOpenToNodeExportersAccount) {
    TempDir dir;
    std::filesystem::create_directory(dir / "da");
    ::chmod((dir / "da").c_str(), 0700);
    // This mask would turn 0755 into 0750 and shut out other accounts. Two levels are missing, and
    // both must be made with 0755, since one closed level on the way is enough to hide the file.
    const mode_t umask = ::umask(027);
    const Result<> made = MakeMetricsFolder(dir / "da" / "prometheus" / "node-exporter");
    ::umask(umask);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(ModeOf(dir / "da" / "prometheus") & 07777, 0755u);
    EXPECT_EQ(ModeOf(dir / "da" / "prometheus" / "node-exporter") & 07777, 0755u);
    // 0700 is neither 0755 nor what the mask would give, so a change to the existing folder would
    // show.
    EXPECT_EQ(ModeOf(dir / "da") & 07777, 0700u) << "a folder that was there stays as it was";
    EXPECT_TRUE(WriteMetricsFile(dir / "da" / "prometheus" / "node-exporter", "x\n").ok());

    // A regular file in the middle of the path: no folder can be made below it, and that must come
    // back as an error.
    dir.write("datei", "");
    EXPECT_FALSE(MakeMetricsFolder(dir / "datei" / "metriken").ok());
}

}  // namespace
}  // namespace plandrel
