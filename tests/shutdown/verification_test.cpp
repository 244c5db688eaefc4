// The ping verification after a remote reboot or shutdown, on real timers driven by a
// manual tick hub (20 ticks = one check) and a scripted pinger.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <deque>

#include "service/power/verify_timers.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

// The expected log texts are compared whole, so a change of wording in the program must be made
// here too.
const std::string kOn = "ip success [PC ist an]";
const std::string kOff = "ip req timed out [PC ist aus]";
const std::string kRebooted = "Der PC wurde neu gestartet";
const std::string kShutDown = "Der PC wurde heruntergefahren";
const std::string kGaveUp =
    "Der Neustart/ das Herunterfahren des PC konnte nicht überpüft werden. Bitte überprüfen sie den zustand des PC.";

// Answers each echo with the next scripted status (the last one repeats).
class ScriptedPinger : public EchoSender {
public:
    // Records the address before choosing the answer, so `pinged` counts timed-out echoes as well.
    // The last status stays in the script: {0, 11010} answers 0 once and 11010 from then on. An
    // empty script answers as a timeout.
    EchoOutcome sendEcho(std::uint32_t address, std::span<const std::uint8_t>, std::chrono::milliseconds) override {
        pinged.push_back(address);
        EchoOutcome outcome;
        outcome.status = script.empty() ? echo_status::ReqTimedOut : script.front();
        if (script.size() > 1) script.pop_front();
        return outcome;
    }
    std::deque<std::uint32_t> script;
    std::vector<std::uint32_t> pinged;
};

using Entry = std::pair<std::string, std::string>;

// `timers` is declared last because its constructor takes `context`, the pinger and the hub;
// members are built in declaration order and destroyed in reverse, so it also goes before what it
// refers to.
class Verification : public ::testing::Test {
protected:
    // The task lookup uses at(), so a name missing from `tasks` throws instead of yielding an
    // empty target. Every ticker made here shares the one manual hub, and time passes for it
    // through RunFor.
    Verification()
        : timers(context, VerifyTimersSetup{[this](const std::string& name) { return tasks.at(name); }, &pinger,
                                            [this](QObject* parent) { return new Lonticker(hub, parent); }}) {}

    void checks(int count) {
        for (int i = 0; i < count; ++i) hub->RunFor(std::chrono::seconds(20));
    }

    std::shared_ptr<TickHub> hub = TickHub::CreateManual();
    // The number after the address selects the expected end: 4 waits for a reboot, 5 for a
    // shutdown.
    std::map<std::string, VerificationTarget> tasks = {{"Server neu", {"192.0.2.10", 4}},
                                                        {"Server aus", {"192.0.2.20", 5}}};
    ScriptedPinger pinger;
    std::vector<Entry> log;
    SystemClock clock;
    // The verdicts as the host takes them: an outcome of the task, its entry in the log.
    std::vector<std::string> verdicts;
    // Plain messages and task outcomes go into the same `log`, which lets the tests check their
    // order relative to each other.
    const ServiceContext context{
        clock, [this](const std::string& source, const std::string& message) { log.emplace_back(source, message); }, nullptr,
        [this](const TaskOutcome& outcome) {
            verdicts.push_back(outcome.task + " " + std::string(OutcomeWord(outcome.kind)) + " " + std::to_string(outcome.messageId));
            log.emplace_back(outcome.source(), outcome.text);
        }};
    VerifyTimers timers;
};

TEST_F(Verification, TemplateIsTwentySecondsAndNeverRuns) {
    // The template holds index 0 and is counted, so the first started element gets index 1 and a
    // count of 1 means no verification is left.
    ASSERT_EQ(timers.Count(), 1);
    const Lonticker* model = timers.Element(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->TotalSeconds(), 20);
    EXPECT_FALSE(model->Enabled());
    checks(2);
    EXPECT_TRUE(pinger.pinged.empty());
}

TEST_F(Verification, RebootIsConfirmedByAReplyAfterASilence) {
    // Check by check: on is logged, the second on is not, the first 11010 logs off, the second is
    // not logged, and the last 0 logs on and confirms the reboot. Five pings thus give three state
    // entries and the verdict.
    pinger.script = {0, 0, 11010, 11010, 0};
    const int index = timers.Start("Server neu");
    ASSERT_EQ(index, 1);
    EXPECT_EQ(timers.Element(index)->Tag(), QStringLiteral("Server neu"));
    EXPECT_TRUE(timers.Element(index)->Enabled());

    hub->RunFor(std::chrono::seconds(19));
    EXPECT_TRUE(pinger.pinged.empty());  // the first check is 20 s after the start
    hub->RunFor(std::chrono::seconds(1));
    // inet_addr gives network byte order, so the pinger must be handed the address in that form.
    EXPECT_EQ(pinger.pinged, std::vector<std::uint32_t>{inet_addr("192.0.2.10")});
    // Four checks are done now. The target has gone silent but has not answered again, so the
    // element must still exist.
    checks(3);
    EXPECT_TRUE(timers.Exists(index));
    checks(1);
    EXPECT_EQ(log, (std::vector<Entry>{{"192.0.2.10", kOn}, {"192.0.2.10", kOff}, {"192.0.2.10", kOn},
                                       {"192.0.2.10", kRebooted}}));
    EXPECT_EQ(verdicts, std::vector<std::string>{"Server neu success 135"}) << "the confirmation is the task's verdict";
    EXPECT_FALSE(timers.Exists(index));
    EXPECT_EQ(timers.Count(), 1);
    checks(2);
    EXPECT_EQ(pinger.pinged.size(), 5u);  // the removed element pings no more
}

TEST_F(Verification, ShutdownIsConfirmedByTheFirstSilence) {
    pinger.script = {0, 11010};
    timers.Start("Server aus");
    checks(2);
    EXPECT_EQ(log, (std::vector<Entry>{{"192.0.2.20", kOn}, {"192.0.2.20", kOff}, {"192.0.2.20", kShutDown}}));
    EXPECT_EQ(verdicts, std::vector<std::string>{"Server aus success 136"});
    EXPECT_EQ(timers.Count(), 1);
}

TEST_F(Verification, TargetThatNeverGoesSilentIsGivenUpAfterFifteenChecks) {
    pinger.script = {0};
    const int index = timers.Start("Server neu");
    // Fourteen equal replies leave one log entry, since a state is logged when it is first seen or
    // changes.
    checks(14);
    EXPECT_EQ(log, (std::vector<Entry>{{"192.0.2.10", kOn}}));
    EXPECT_EQ(timers.State(index)->checks, 14);
    checks(1);
    // Giving up is logged under the task's name, while a confirmation is logged under the address.
    EXPECT_EQ(log, (std::vector<Entry>{{"192.0.2.10", kOn}, {"Server neu", kGaveUp}}));
    EXPECT_EQ(verdicts, std::vector<std::string>{"Server neu failed 137"});
    EXPECT_FALSE(timers.Exists(index));
}

TEST_F(Verification, OtherUnreachableStatesOnlyCount) {
    // Statuses other than 0 and 11010 set neither flag and log nothing, yet each uses up one of
    // the fifteen checks.
    pinger.script = {11003, 11003, 11018, 11050};
    const int index = timers.Start("Server aus");
    checks(4);
    EXPECT_TRUE(log.empty());
    ASSERT_NE(timers.State(index), nullptr);
    EXPECT_EQ(timers.State(index)->checks, 4);
    EXPECT_FALSE(timers.State(index)->seenOn);
    EXPECT_FALSE(timers.State(index)->seenOff);
}

TEST_F(Verification, OnlyTheZeroSecondsCountDownActs) {
    const int index = timers.Start("Server neu");
    // The handler is called directly and the hub stands still, so a ping can come from nothing but
    // these calls. The last argument is the seconds left.
    for (int seconds : {19, 10, 1}) timers.VerifyTimer_CountDown(index, 0, 0, 0, 0, 0, 0, seconds);
    EXPECT_TRUE(pinger.pinged.empty());
    timers.VerifyTimer_CountDown(index, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pinger.pinged.size(), 1u);
    EXPECT_EQ(timers.State(index)->checks, 1);
}

TEST_F(Verification, SideBySideEachWithItsOwnCountersAndAFreeIndex) {
    // A single status is never used up, so both targets stay silent however their checks
    // interleave.
    pinger.script = {11010};
    const int reboot = timers.Start("Server neu");
    // The offset puts the first checks at 20 s for the reboot and 30 s for the shutdown. Silence
    // confirms the shutdown at once, but the reboot still needs a later reply.
    hub->RunFor(std::chrono::seconds(10));
    const int shutdown = timers.Start("Server aus");
    EXPECT_EQ(reboot, 1);
    EXPECT_EQ(shutdown, 2);
    EXPECT_EQ(timers.State(shutdown)->checks, 0);
    EXPECT_FALSE(timers.State(shutdown)->seenOff);

    hub->RunFor(std::chrono::seconds(10));  // the reboot's first check: silent
    EXPECT_EQ(timers.State(reboot)->checks, 1);
    EXPECT_TRUE(timers.State(reboot)->seenOff);
    hub->RunFor(std::chrono::seconds(10));  // the shutdown's first check: confirmed
    EXPECT_FALSE(timers.Exists(shutdown));
    EXPECT_EQ(log, (std::vector<Entry>{{"192.0.2.10", kOff}, {"192.0.2.20", kOff}, {"192.0.2.20", kShutDown}}));

    // Element 1 still runs and the count is 2 again: the next element must not take
    // index 2's place twice, nor 1's.
    const int third = timers.Start("Server aus");
    EXPECT_NE(third, reboot);
    EXPECT_TRUE(timers.Exists(third));
    // Counters must start afresh even if the new element takes over the index of the finished one.
    EXPECT_EQ(timers.State(third)->checks, 0);
    // The template, the reboot still running and the new shutdown.
    EXPECT_EQ(timers.Count(), 3);
}

}  // namespace
}  // namespace plandrel
