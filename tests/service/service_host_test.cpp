/*
 * Runs a real ServiceHost on a config.xml in a temporary directory, with the clock, wall alarm,
 * tick source, program launcher and event log replaced by test doubles. Time moves along two
 * separate paths: interval timers advance through the manual hub, while start times, stop times
 * and midnight need the clock set first and the alarm fired or the clock change announced
 * afterwards. Effects are read back from the launched paths, the service log lines and the event
 * log entries. A test writes its configuration before it starts or reloads the host, because that
 * is when the file is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "service/schedule/countdown_timer_set.h"
#include "service/host/service_host.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "tests/common/temp_dir.h"
#include "tests/service/config_fixture.h"
#include "tests/service/fake_clock.h"
#include "tests/common/recording_event_log.h"
#include "tests/service/fake_wall_alarm.h"
#include "tests/service/task_fixture.h"
#include "timer/tick_hub.h"

namespace plandrel {
namespace {

// The journal's debug lines for a walk through the host's states.
std::vector<std::string> Path(std::initializer_list<HostState> states) {
    // Each neighbouring pair of states gives one line, so Stopped, Starting, Running gives two.
    // The first half of the loop condition covers an empty list, where stepping past the end would
    // be undefined.
    std::vector<std::string> lines;
    for (auto it = states.begin(); it != states.end() && std::next(it) != states.end(); ++it)
        lines.push_back(HostStateChangeLine(*it, *std::next(it)));
    return lines;
}

using namespace testing;

// Records the path of each program and reports a start without creating a process, so paths such
// as /bin/tick need not exist. The list also keeps the launch order, which several tests compare.
class CountingLauncher final : public ProgramLauncher {
public:
    ProgramStartResult Launch(const ProgramStart& start) override {
        started.push_back(start.file);
        return ProgramStarted();
    }
    std::vector<std::string> started;
};

// Builds a stopped host around the test doubles and leaves the start to each test. The host holds
// pointers to members of the fixture and callbacks that capture it, so it is declared last:
// members are destroyed in reverse order, and the host goes while everything it uses still exists.
class HostTest : public ::testing::Test {
protected:
    HostTest() : actions_(nullptr) {
        ServiceHostSetup setup;
        setup.programDirectory = dir_.path();
        setup.appTitle = "zorbex";
        setup.exeName = "zorbex";
        setup.eventLog = &events_;
        setup.launcher = &launcher_;
        setup.actions = actions_.all();
        // Asks the flag anew on every call, so a test can signal a stop in the middle of a run
        // without calling the host.
        setup.stopSeen = [this] { return stopSignalled_; };
        // The host owns the alarm and the fixture keeps only a plain pointer to it. That pointer
        // is null until the host calls this factory, and it must not be used once the host has let
        // the alarm go.
        setup.makeWallAlarm = [this] {
            auto alarm = std::make_unique<FakeWallAlarm>();
            alarm_ = alarm.get();
            return alarm;
        };
        // The countdown timers share the manual hub, so no interval passes until a test calls
        // RunFor.
        setup.makeTaskTimers = [this](TaskTimerSet::TimerHandler handler) {
            return std::make_unique<CountdownTimerSet>(std::move(handler), hub_);
        };
        setup.nextRunsMoved = [this] { ++nextRunsMoved_; };
        host_ = std::make_unique<ServiceHost>(context_, std::move(setup));
        // Set before any test can call start(), so each test begins on Monday at 12:00:00 unless
        // it moves the clock itself.
        clock_.now = At(Mon, "12:00:00");
    }

    TempDir dir_;
    FakeClock clock_;
    std::vector<std::string> log_;
    // Joins source and message with a colon and a space, the form in which the tests compare
    // lines. The callback writes to log_, which is therefore declared before it.
    const ServiceContext context_{clock_, [this](const std::string& source, const std::string& message) {
                                      log_.push_back(source + ": " + message);
                                  }};
    RecordingEventLog events_;
    CountingLauncher launcher_;
    UnavailableTaskActions actions_;
    std::shared_ptr<TickHub> hub_ = TickHub::CreateManual();
    FakeWallAlarm* alarm_ = nullptr;
    bool stopSignalled_ = false;
    int nextRunsMoved_ = 0;
    std::unique_ptr<ServiceHost> host_;
};

TEST_F(HostTest, EmptyTaskListStopsTheStartWith138InBothLogs) {
    dir_.write("config.xml", ConfigXml({}));
    EXPECT_FALSE(host_->start());
    const std::string text = "Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist.";
    EXPECT_EQ(events_.entries, (std::vector<EventEntry>{{1, 109, text}}));
    // The service log puts the source in front of the text, while the event log entry above holds
    // the text alone.
    EXPECT_EQ(log_, std::vector<std::string>{"Plandrel: " + text});
    EXPECT_FALSE(host_->isRunning());
}

// No config.xml is written here, so opening it fails with ENOENT. The expected text takes the
// system's wording from strerror instead of a fixed string.
TEST_F(HostTest, MissingConfigIsReportedWithItsPath) {
    EXPECT_FALSE(host_->start());
    ASSERT_EQ(events_.entries.size(), 1u);
    EXPECT_EQ(events_.entries[0].text,
              "Die folgende Datei konnte nicht geladen werden: " + (dir_ / "config.xml").string() + "\": " +
                  std::strerror(ENOENT));
}

TEST_F(HostTest, StartEvaluatesOnceThenLogsTheStartAndStopEndsAllTasks) {
    dir_.write("config.xml",
               ConfigXml({TaskXml{}.set("name", "Due").set("exe", "/bin/due").set("flag", "2").set("start/hour", "11")
                              .set("start/min", "0").set("start/sec", "0"),
                          TaskXml{}.set("name", "Tick").set("exe", "/bin/tick").set("interval/min", "0")
                              .set("interval/sec", "3")}));
    // Started after the start time of "Due": it waits for tomorrow.
    ASSERT_TRUE(host_->start());
    EXPECT_EQ(log_, std::vector<std::string>{"zorbex:  [plandrel Dienst gestartet]"});
    // Index 1 is Tick, the second task of the file. The hub has not moved yet, so only the
    // evaluation inside start() can have enabled its timer.
    EXPECT_TRUE(host_->scheduler()->TaskTimer().Enabled(1)) << "evaluated right away";
    EXPECT_TRUE(events_.entries.empty());

    // Three seconds are exactly one interval of Tick, hence a single launch.
    hub_->RunFor(std::chrono::seconds(3));
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"/bin/tick"});
    EXPECT_EQ(log_.back(), "Tick: Ausgeführt");

    host_->stop();
    EXPECT_EQ(log_.back(), "zorbex:  [plandrel Dienst gestopt]");
    // Thirty seconds would be ten more launches if the timer had survived the stop.
    hub_->RunFor(std::chrono::seconds(30));
    EXPECT_EQ(launcher_.started.size(), 1u) << "no task runs after the stop";
    host_->stop();
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "zorbex:  [plandrel Dienst gestopt]"), 1);
}

// One outcome each: its entry once, every listener, and the caller that asked for the run
// with the outcome word and the entry's text when it did not start.
TEST_F(HostTest, EveryOutcomeReachesItsEntryTheListenersAndTheCallerThatAsked) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Tick").set("exe", "/bin/tick").set("interval/min", "60"),
                                        TaskXml{}.set("name", "Ungültig").set("type", "9").set("interval/min", "60")}));
    std::vector<std::string> heard;
    // Registered before the start, and still told of the runs that follow it.
    host_->addOutcomeListener([&heard](const TaskOutcome& outcome) {
        heard.push_back(outcome.task + " " + std::string(OutcomeWord(outcome.kind)));
    });
    ASSERT_TRUE(host_->start());
    // Drops the entry of the service start, so that the comparison below sees only what the three
    // requests wrote.
    log_.clear();
    std::vector<ControlReply> replies;
    const auto keep = [&replies](const ControlReply& reply) { replies.push_back(reply); };
    // The return value says whether the task was found and run, not whether it succeeded. The
    // failure itself arrives in the reply, with ok false and the text of the log entry.
    EXPECT_TRUE(host_->runNow("Ungültig", false, keep)) << "it ran, and did not start";
    EXPECT_TRUE(host_->runNow("Tick", true, keep)) << "answered at once: nothing follows a start without a pid";
    // An unknown name still gets a reply with an error, but no log entry and no call to the
    // listener: three replies stand against two lines in each of the lists below.
    EXPECT_FALSE(host_->runNow("Niemand", false, keep));
    const std::string invalid = "Der Task konnte nicht ausgeführt werden. Ungültiger Task Typ";
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(replies[0].outcome, "start_failed");
    EXPECT_EQ(replies[0].text, invalid);
    EXPECT_TRUE(replies[1].ok);
    EXPECT_EQ(replies[1].outcome, "started");
    EXPECT_EQ(replies[1].text, "");
    EXPECT_EQ(replies[2].error, kErrorUnknownTask);
    EXPECT_EQ(log_, (std::vector<std::string>{"Ungültig: " + invalid, "Tick: Ausgeführt"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"Ungültig start_failed", "Tick started"}));
    // The statuses follow the order of the configuration, not of the runs: Tick is at 0 although
    // Ungültig was run first.
    const auto statuses = host_->taskStatuses();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].lastOutcome, "started");
    EXPECT_EQ(statuses[1].lastResult, invalid);
    EXPECT_EQ(statuses[1].lastOutcome, "start_failed");
}

// The start time equals the clock to the second and counts as due, unlike a start time of 11:00,
// which waits for the next day. The order of the two lines shows that the first evaluation comes
// before the start entry.
TEST_F(HostTest, TaskDueAtStartRunsBeforeTheStartEntry) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Now").set("exe", "/bin/now").set("flag", "2")
                                            .set("start/hour", "12").set("start/min", "0").set("start/sec", "0")}));
    ASSERT_TRUE(host_->start());
    EXPECT_EQ(log_, (std::vector<std::string>{"Now: Ausgeführt", "zorbex:  [plandrel Dienst gestartet]"}));
}

// A task of type 2 goes to the action object and not to the launcher. Its ENOSYS has to come out
// as an ordinary log entry of the task once the one-second interval has passed.
TEST_F(HostTest, UnavailableActionsAreReportedAsFailures) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Boot").set("type", "2").set("interval/min", "0")
                                            .set("interval/sec", "1")}));
    ASSERT_TRUE(host_->start());
    hub_->RunFor(std::chrono::seconds(1));
    EXPECT_EQ(log_.back(), "Boot: " + std::string(std::strerror(ENOSYS)));
}

// A window that opens or closes moves a task's next run without any run or outcome: the
// views that show next runs (the metrics) hear of each, and of nothing else.
TEST_F(HostTest, AWindowOpeningOrClosingTellsThatNextRunsMoved) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Fenster").set("exe", "/bin/tick").set("flag", "7")
                                            .set("interval/min", "10").set("interval/sec", "0")
                                            .set("start/hour", "13").set("start/min", "0").set("start/sec", "0")
                                            .set("stop/hour", "15").set("stop/min", "0").set("stop/sec", "0")}));
    ASSERT_TRUE(host_->start());
    EXPECT_FALSE(host_->scheduler()->TaskTimer().Enabled(0));
    // Taken as a baseline because the start may already have reported moves; the checks below
    // count from here.
    const int atStart = nextRunsMoved_;
    clock_.now = At(Mon, "12:30:00");
    // The alarm is told it is 13:00 while the clock still reads 12:30. The evaluation goes by the
    // clock, finds the window closed and switches nothing.
    alarm_->FireIfDue(WallTimeOf(At(Mon, "13:00:00")));
    EXPECT_EQ(nextRunsMoved_, atStart) << "an evaluation that switches nothing moves nothing";
    clock_.now = At(Mon, "13:00:00");
    // Asserting that the alarm fires also shows that it was armed again for 13:00 after the early
    // call.
    ASSERT_TRUE(alarm_->FireIfDue(WallTimeOf(clock_.now)));
    EXPECT_TRUE(host_->scheduler()->TaskTimer().Enabled(0));
    EXPECT_EQ(nextRunsMoved_, atStart + 1) << "opened";
    clock_.now = At(Mon, "15:00:00");
    ASSERT_TRUE(alarm_->FireIfDue(WallTimeOf(clock_.now)));
    EXPECT_FALSE(host_->scheduler()->TaskTimer().Enabled(0));
    EXPECT_EQ(nextRunsMoved_, atStart + 2) << "closed";
}

TEST_F(HostTest, SleepsUntilTheStartTimeAndASetClockRunsThePassedTaskAtOnce) {
    dir_.write("config.xml",
               ConfigXml({TaskXml{}.set("name", "One").set("exe", "/bin/one").set("flag", "2").set("start/hour", "13")
                              .set("start/min", "0").set("start/sec", "0"),
                          TaskXml{}.set("name", "Two").set("exe", "/bin/two").set("flag", "2").set("start/hour", "15")
                              .set("start/min", "0").set("start/sec", "0")}));
    ASSERT_TRUE(host_->start());
    ASSERT_TRUE(alarm_->armedAt);
    // Of the two start times, 13:00 and 15:00, the earlier one is the next moment at which
    // anything can change.
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "13:00:00"))) << "nothing to decide before the start time";

    // An administrator sets the clock forward past the first start time.
    clock_.now = At(Mon, "14:00:00");
    // Only the clock change is announced and the alarm is not fired, so the launch of One has to
    // come from the host's answer to that notice.
    clock_.ClockWasSet();
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"/bin/one"}) << "run at once, not at the next wake-up";
    ASSERT_TRUE(alarm_->armedAt);
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "15:00:00")));

    // Set back before both: "One" has run today, so only "Two" is planned from the new time.
    clock_.now = At(Mon, "12:30:00");
    clock_.ClockWasSet();
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "15:00:00"))) << "no wake-up for a start that already ran";
    clock_.now = At(Mon, "13:00:00");
    // Nothing is due at this moment because the alarm is set for 15:00, so the result is not
    // asserted; the launch count and the armed time must both stay as they are.
    alarm_->FireIfDue(WallTimeOf(clock_.now));
    EXPECT_EQ(launcher_.started.size(), 1u) << "once a day";
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "15:00:00")));
    clock_.now = At(Mon, "15:00:00");
    alarm_->FireIfDue(WallTimeOf(clock_.now));
    EXPECT_EQ(launcher_.started, (std::vector<std::string>{"/bin/one", "/bin/two"}));
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Tue, "00:00:00"))) << "then midnight";

    host_->stop();
    // A stopped host leaves no wake-up behind.
    EXPECT_FALSE(alarm_->armedAt);
}

// One task with an interval of one second, whose program path is built from its name: Tick
// launches /bin/Tick, with the capital kept.
std::string IntervalConfig(const std::string& name) {
    return ConfigXml({TaskXml{}.set("name", name).set("exe", "/bin/" + name).set("interval/min", "0")
                          .set("interval/sec", "1")});
}

// Every change of the host's state is one debug line in the journal, and only a running
// host runs tasks.
TEST_F(HostTest, EachStateChangeIsLoggedOnceInTheJournal) {
    // Each case has an action, the state it must end in and the exact lines it must log. All of
    // them run one after another on the same host.
    struct Case {
        const char* what;
        std::function<void()> act;
        HostState after;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"start", [this] { EXPECT_TRUE(host_->start()); }, HostState::Running,
         Path({HostState::Stopped, HostState::Starting, HostState::Running})},
        {"start without tasks",
         [this] {
             dir_.write("config.xml", ConfigXml({}));
             EXPECT_FALSE(host_->start());
         },
         HostState::Stopped, Path({HostState::Stopped, HostState::Starting, HostState::Stopped})},
        {"reload", [this] { EXPECT_TRUE(host_->start()); host_->reload(); },
         HostState::Running,
         Path({HostState::Stopped, HostState::Starting, HostState::Running, HostState::Reloading, HostState::Running})},
        // The start refuses an empty list; so does the reload, and the old list runs on.
        {"reload to an empty list",
         [this] {
             EXPECT_TRUE(host_->start());
             dir_.write("config.xml", ConfigXml({}));
             host_->reload();
         },
         HostState::Running,
         Path({HostState::Stopped, HostState::Starting, HostState::Running, HostState::Reloading, HostState::Running})},
        {"stop twice",
         [this] {
             EXPECT_TRUE(host_->start());
             host_->stop();
             host_->stop();
         },
         HostState::Stopped,
         Path({HostState::Stopped, HostState::Starting, HostState::Running, HostState::Stopping, HostState::Stopped})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the host back to Stopped after the previous case. This must come before the lines
        // are cleared, or the lines of this stop would count for the next case; the configuration
        // is rewritten because a case may have left an empty list.
        host_->stop();
        events_.debugLines.clear();
        dir_.write("config.xml", IntervalConfig("Tick"));
        c.act();
        EXPECT_EQ(host_->state(), c.after);
        EXPECT_EQ(host_->isRunning(), c.after == HostState::Running);
        EXPECT_EQ(events_.debugLines, c.lines);
    }
}

// A reload of settings the start would refuse reads them beside the running task list and
// leaves that list, its timers and the second timer as they were: the old task goes on
// ticking, the reason is in both logs, nothing is logged as stopped or started.
TEST_F(HostTest, AReloadOfUnusableSettingsKeepsTheRunningTaskList) {
    struct Case {
        const char* what;
        std::string config;
        std::string reason;
    };
    // The task list in here has a task, so the refusal has to come from the mail server's
    // authentify value and not from an empty list.
    const std::string badMail =
        "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/><server>"
        "<servername>127.0.0.1</servername><authentify>vielleicht</authentify></server></servers><recievers/></smtp>"
        "<task_list>" + TaskXml{}.set("name", "Neu").xml() + "</task_list></settings>";
    // Each reason is only the beginning of the expected text, since a path or the details of the
    // error may follow it.
    const Case cases[] = {
        {"no XML", "<settings><task_list>", "Die folgende Datei konnte nicht geladen werden: "},
        {"no task", ConfigXml({}), "Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist."},
        {"a bad task", ConfigXml({TaskXml{}.set("name", "Neu").set("flag", "oft")}), "Der folgende Fehler ist aufgetreten:"},
        {"a bad mail server", badMail, "Der folgende Fehler ist aufgetreten:"},
    };
    const std::string prefix = "Die Einstellungen wurden nicht neu geladen, die bisherigen Tasks laufen weiter. ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_->stop();
        dir_.write("config.xml", IntervalConfig("Tick"));
        ASSERT_TRUE(host_->start());
        hub_->RunFor(std::chrono::seconds(1));
        // Launches add up over the cases, so this is a baseline and not always 1. The first case
        // has one tick here, two more after the refused reload and one from runNow, so the second
        // case already starts with four.
        const std::size_t ticks = launcher_.started.size();
        ASSERT_GE(ticks, 1u);
        // Both logs are emptied after the start, so that whatever they hold afterwards comes from
        // the reload.
        log_.clear();
        events_.entries.clear();

        dir_.write("config.xml", c.config);
        host_->reload();
        EXPECT_EQ(host_->state(), HostState::Running);
        ASSERT_EQ(log_.size(), 1u) << "only the refusal";
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(log_[0].rfind("Plandrel: " + prefix + c.reason, 0), 0u) << log_[0];
        ASSERT_EQ(events_.entries.size(), 1u);
        EXPECT_EQ(events_.entries[0].text.rfind(prefix + c.reason, 0), 0u);
        hub_->RunFor(std::chrono::seconds(2));
        EXPECT_EQ(launcher_.started.size(), ticks + 2) << "the old timer ticks on";
        EXPECT_EQ(launcher_.started.back(), "/bin/Tick");
        EXPECT_TRUE(host_->runNow("Tick"));
    }
}

// Settings saved more often than a task's interval: a task that stayed as it was goes on
// from its timer's count and its fired mark, one whose schedule changed starts afresh.
TEST_F(HostTest, AReloadKeepsThePhaseOfEveryTaskThatStayedAsItWas) {
    // Only the interval of Changed depends on the argument; Keep and Once are written the same way
    // each time and so count as unchanged.
    const auto config = [](int changedSeconds) {
        return ConfigXml({TaskXml{}.set("name", "Keep").set("exe", "/bin/keep").set("interval/min", "0")
                              .set("interval/sec", "5"),
                          TaskXml{}.set("name", "Changed").set("exe", "/bin/changed").set("interval/min", "0")
                              .set("interval/sec", std::to_string(changedSeconds)),
                          TaskXml{}.set("name", "Once").set("exe", "/bin/once").set("flag", "2")
                              .set("start/hour", "12").set("start/min", "0").set("start/sec", "3")});
    };
    dir_.write("config.xml", config(5));
    ASSERT_TRUE(host_->start());
    std::vector<int> keepRuns;
    for (int second = 1; second <= 20; ++second) {
        // Each pass moves all three sources of time by one second. The clock goes first, so that
        // whatever the hub or the alarm sets off already reads the new second.
        clock_.now = MakeMoment(At(Mon, "12:00:00").day, 12, 0, second);
        const std::size_t before = launcher_.started.size();
        hub_->RunFor(std::chrono::seconds(1));
        alarm_->FireIfDue(WallTimeOf(clock_.now));
        for (std::size_t i = before; i < launcher_.started.size(); ++i)
            if (launcher_.started[i] == "/bin/keep") keepRuns.push_back(second);
        // Reloaded in the very second "Once" ran: a fresh start would run it again.
        dir_.write("config.xml", config(second % 2 ? 6 : 5));
        // The interval in the file alternates: the start reads 5, the first reload 6, the second 5
        // again. So Changed differs from the running list at every reload.
        host_->reload();
        ASSERT_EQ(host_->state(), HostState::Running);
    }
    // With a reload every second, a timer that began again each time would never reach 5. Four
    // runs in 20 seconds show that the count was carried over.
    EXPECT_EQ(keepRuns, (std::vector<int>{5, 10, 15, 20}));
    EXPECT_EQ(std::count(launcher_.started.begin(), launcher_.started.end(), "/bin/changed"), 0)
        << "a changed interval counts from the reload";
    // Once is due at 12:00:03 and is reloaded in that same second. Without its fired mark it would
    // be due again right after the reload, and the count would be above 1.
    EXPECT_EQ(std::count(launcher_.started.begin(), launcher_.started.end(), "/bin/once"), 1);
}

// A stop signalled before the loop has handled it: the next timer that fires finds the
// host stopping and runs nothing, and the stop itself still logs its entry.
TEST_F(HostTest, AStopSeenBeforeItIsHandledStopsTasksAtOnce) {
    dir_.write("config.xml", IntervalConfig("Tick"));
    ASSERT_TRUE(host_->start());
    hub_->RunFor(std::chrono::seconds(1));
    ASSERT_EQ(launcher_.started.size(), 1u);

    // Only the flag changes here and the host is not called. It learns of the stop when the next
    // tick fires and asks.
    stopSignalled_ = true;
    hub_->RunFor(std::chrono::seconds(3));
    EXPECT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(host_->state(), HostState::Stopping);
    // A run asked for by hand is refused as well while the host is stopping, not only the runs set
    // off by timers.
    EXPECT_FALSE(host_->runNow("Tick"));

    // Called in state Stopping, not Running, it still has to finish the stop: the entry is written
    // and the last state change leads to Stopped.
    host_->stop();
    EXPECT_EQ(host_->state(), HostState::Stopped);
    EXPECT_EQ(log_.back(), "zorbex:  [plandrel Dienst gestopt]");
    EXPECT_EQ(events_.debugLines.back(), HostStateChangeLine(HostState::Stopping, HostState::Stopped));
}

}  // namespace
}  // namespace plandrel
