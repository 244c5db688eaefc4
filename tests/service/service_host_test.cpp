#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "service/schedule/lonticker_timer_set.h"
#include "service/host/service_host.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "tests/common/temp_dir.h"
#include "tests/service/config_fixture.h"
#include "tests/service/fake_clock.h"
#include "tests/common/recording_event_log.h"
#include "tests/service/fake_wall_alarm.h"
#include "tests/service/task_fixture.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

using namespace testing;

class CountingLauncher final : public ProgramLauncher {
public:
    ProgramStartResult Launch(const ProgramStart& start) override {
        started.push_back(start.file);
        return ProgramStartResult::Started();
    }
    std::vector<std::string> started;
};

class HostTest : public ::testing::Test {
protected:
    HostTest() : actions_(nullptr) {
        ServiceHostSetup setup;
        setup.programDirectory = dir_.path();
        setup.appTitle = "zorbex";
        setup.exeName = "zorbex";
        setup.clock = &clock_;
        setup.eventLog = &events_;
        setup.launcher = &launcher_;
        setup.actions = actions_.all();
        setup.writeLog = [this](const std::string& source, const std::string& message) {
            log_.push_back(source + ": " + message);
        };
        setup.wallClock = [this] { return WallTimeOf(clock_.now); };
        setup.makeWallAlarm = [this] {
            auto alarm = std::make_unique<FakeWallAlarm>();
            alarm_ = alarm.get();
            return alarm;
        };
        setup.makeTaskTimers = [this](TaskTimerSet::TimerHandler handler) {
            return std::make_unique<LontickerTimerSet>(std::move(handler),
                                                       [this](QObject* parent) { return new Lonticker(hub_, parent); });
        };
        host_ = std::make_unique<ServiceHost>(std::move(setup));
        clock_.now = At(Mon, "12:00:00");
    }

    TempDir dir_;
    FakeClock clock_;
    RecordingEventLog events_;
    CountingLauncher launcher_;
    UnavailableTaskActions actions_;
    std::shared_ptr<TickHub> hub_ = TickHub::CreateManual();
    std::vector<std::string> log_;
    FakeWallAlarm* alarm_ = nullptr;
    std::unique_ptr<ServiceHost> host_;
};

TEST_F(HostTest, EmptyTaskListStopsTheStartWith138InBothLogs) {
    dir_.write("config.xml", ConfigXml({}));
    EXPECT_FALSE(host_->Start());
    const std::string text = "Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist.";
    EXPECT_EQ(events_.entries, (std::vector<EventEntry>{{1, 109, text}}));
    EXPECT_EQ(log_, std::vector<std::string>{"Plandrel: " + text});
    EXPECT_FALSE(host_->IsRunning());
}

TEST_F(HostTest, MissingConfigIsReportedWithItsPath) {
    EXPECT_FALSE(host_->Start());
    ASSERT_EQ(events_.entries.size(), 1u);
    EXPECT_EQ(events_.entries[0].text,
              "Die folgende Datei konnte nicht geladen werden: " + (dir_ / "config.xml").string() + "\"");
}

TEST_F(HostTest, StartEvaluatesOnceThenLogsTheStartAndStopEndsAllTasks) {
    dir_.write("config.xml",
               ConfigXml({TaskXml{}.set("name", "Due").set("exe", "/bin/due").set("flag", "2").set("start/hour", "11")
                              .set("start/min", "0").set("start/sec", "0"),
                          TaskXml{}.set("name", "Tick").set("exe", "/bin/tick").set("interval/min", "0")
                              .set("interval/sec", "3")}));
    // Started after the start time of "Due": it waits for tomorrow.
    ASSERT_TRUE(host_->Start());
    EXPECT_EQ(log_, std::vector<std::string>{"zorbex:  [plandrel Dienst gestartet]"});
    EXPECT_TRUE(host_->scheduler()->TaskTimer().Enabled(1)) << "evaluated right away";
    EXPECT_TRUE(events_.entries.empty());

    hub_->RunFor(std::chrono::seconds(3));
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"/bin/tick"});
    EXPECT_EQ(log_.back(), "Tick: Ausgeführt");

    host_->Stop();
    EXPECT_EQ(log_.back(), "zorbex:  [plandrel Dienst gestopt]");
    hub_->RunFor(std::chrono::seconds(30));
    EXPECT_EQ(launcher_.started.size(), 1u) << "no task runs after the stop";
    host_->Stop();
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "zorbex:  [plandrel Dienst gestopt]"), 1);
}

TEST_F(HostTest, TaskDueAtStartRunsBeforeTheStartEntry) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Now").set("exe", "/bin/now").set("flag", "2")
                                            .set("start/hour", "12").set("start/min", "0").set("start/sec", "0")}));
    ASSERT_TRUE(host_->Start());
    EXPECT_EQ(log_, (std::vector<std::string>{"Now: Ausgeführt", "zorbex:  [plandrel Dienst gestartet]"}));
}

TEST_F(HostTest, UnavailableActionsAreReportedAsFailures) {
    dir_.write("config.xml", ConfigXml({TaskXml{}.set("name", "Boot").set("type", "2").set("interval/min", "0")
                                            .set("interval/sec", "1")}));
    ASSERT_TRUE(host_->Start());
    hub_->RunFor(std::chrono::seconds(1));
    EXPECT_EQ(log_.back(), "Boot: " + std::string(std::strerror(ENOSYS)));
}

TEST_F(HostTest, SleepsUntilTheStartTimeAndASetClockRunsThePassedTaskAtOnce) {
    dir_.write("config.xml",
               ConfigXml({TaskXml{}.set("name", "One").set("exe", "/bin/one").set("flag", "2").set("start/hour", "13")
                              .set("start/min", "0").set("start/sec", "0"),
                          TaskXml{}.set("name", "Two").set("exe", "/bin/two").set("flag", "2").set("start/hour", "15")
                              .set("start/min", "0").set("start/sec", "0")}));
    ASSERT_TRUE(host_->Start());
    ASSERT_TRUE(alarm_->armedAt);
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "13:00:00"))) << "nothing to decide before the start time";

    // An administrator sets the clock forward past the first start time.
    clock_.now = At(Mon, "14:00:00");
    clock_.ClockWasSet();
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"/bin/one"}) << "run at once, not at the next wake-up";
    ASSERT_TRUE(alarm_->armedAt);
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "15:00:00")));

    // Set back before both: "One" has run today, "Two" is planned from the new time.
    clock_.now = At(Mon, "12:30:00");
    clock_.ClockWasSet();
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "13:00:00")));
    clock_.now = At(Mon, "13:00:00");
    alarm_->FireIfDue(WallTimeOf(clock_.now));
    EXPECT_EQ(launcher_.started.size(), 1u) << "once a day";
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Mon, "15:00:00")));
    clock_.now = At(Mon, "15:00:00");
    alarm_->FireIfDue(WallTimeOf(clock_.now));
    EXPECT_EQ(launcher_.started, (std::vector<std::string>{"/bin/one", "/bin/two"}));
    EXPECT_EQ(*alarm_->armedAt, WallTimeOf(At(Tue, "00:00:00"))) << "then midnight";

    host_->Stop();
    EXPECT_FALSE(alarm_->armedAt);
}

}  // namespace
}  // namespace plandrel
