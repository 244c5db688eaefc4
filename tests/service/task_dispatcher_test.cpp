#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

#include "common/string_table.h"
#include "service/results/start_error_texts.h"
#include "service/dispatch/task_dispatcher.h"
#include "service/results/program_runs.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

// The switch has no default, so compilers can warn when an action is added without a name here.
// The final return is reached just for a value outside the listed ones.
std::string Name(PowerAction action) {
    switch (action) {
    case PowerAction::LogOff: return "logoff";
    case PowerAction::Reboot: return "reboot";
    case PowerAction::PowerOff: return "poweroff";
    case PowerAction::Halt: return "halt";
    }
    return "?";
}

// Records every call the dispatcher makes, in order, as one line each.
class Recorder final : public ProgramLauncher, public LocalShutdownAction, public RemoteShutdownAction, public MailActions {
public:
    ProgramStartResult Launch(const ProgramStart& start) override {
        lastStart = start;
        events.push_back("start " + start.file);
        return startResult;
    }
    // Held starts get their results by Answer(), in the order of the starts, as from a
    // spawn helper.
    void LaunchThen(const ProgramStart& start, StartDone done) override {
        if (!holdStarts) return ProgramLauncher::LaunchThen(start, std::move(done));
        ProgramStartResult result = Launch(start);
        held.emplace_back([done = std::move(done), result] { done(result); });
    }
    void Answer() {
        auto next = std::move(held.front());
        held.erase(held.begin());
        next();
    }
    Result<> LocalShutdown(PowerAction action, bool force) override {
        events.push_back("local " + Name(action) + (force ? " forced" : ""));
        return result;
    }
    Result<> RemoteShutdown(const RemoteShutdownRequest& r) override {
        events.push_back("remote " + r.computer + " reboot=" +
                         std::to_string(r.reboot) + " local=" + std::to_string(r.allowLocal) + " timeout=" +
                         std::to_string(r.timeoutSeconds) + " " + r.message);
        return result;
    }
    void StartVerification(const std::string& taskName) override { events.push_back("verify " + taskName); }
    Result<> SendLogFile(const std::string& taskName) override {
        events.push_back("sendlog " + taskName);
        return result;
    }
    void SendAlertMail(const std::string& taskName) override { events.push_back("alert " + taskName); }

    ProgramStartResult startResult = ProgramStarted();
    bool holdStarts = false;
    std::vector<std::function<void()>> held;
    Result<> result = Result<>::success();
    ProgramStart lastStart;
    std::vector<std::string> events;
};

class DispatcherTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so the recorder, clock and context must
    // stay above the dispatcher, which is given the context and pointers to the recorder.
    DispatcherTest() : dispatcher_(context_, {"/opt/plandrel", &recorder_, {&recorder_, &recorder_, &recorder_}}) {}

    // Dispatches a table with the single task "Job" and returns the events of this run alone. For
    // remote tasks exe carries the name of the computer, not a program.
    std::vector<std::string> run(int type, const std::string& exe = "/bin/prog", const std::string& param = "") {
        recorder_.events.clear();
        TaskTable table{{.name = "Job", .exe = exe, .visible = true, .param = param, .type = type}};
        dispatcher_.Dispatch(table, "Job");
        return recorder_.events;
    }

    Recorder recorder_;
    SystemClock clock_;
    // The callback captures this and writes to recorder_, so the context must not be used after
    // the fixture is gone.
    const ServiceContext context_{clock_, [this](const std::string& source, const std::string& message) {
                                      recorder_.events.push_back("log " + source + ": " + message);
                                  }};
    TaskDispatcher dispatcher_;
};

using Events = std::vector<std::string>;
const std::string kDone = "log Job: Ausgeführt";

// A failure's code picks the text; the system's own words are not what the entry says.
ProgramStartResult FailedWith(int code) {
    return ProgramNotStarted(static_cast<DocumentStartCode>(code), "system words");
}

TEST_F(DispatcherTest, StandardTaskOutcomeFollowsTheStartResult) {
    struct Case {
        const char* what;
        ProgramStartResult result;
        Events expected;
    };
    // A start counts as done whether or not a process number is known. A failed one logs the text
    // for its code, then sends the alert, and the done line is missing. Codes 0 and -5 have no
    // text of their own and get the general one.
    const Case cases[] = {
        {"started", ProgramStarted(4242), {"start /bin/prog", kDone}},
        {"started, process unknown", ProgramStarted(), {"start /bin/prog", kDone}},
        {"32", FailedWith(32), {"start /bin/prog", "log Job: Die angegebene Dynamic Link Library konnte nicht gefunden werden", "alert Job"}},
        {"2", FailedWith(2), {"start /bin/prog", "log Job: Die angegebene Datei wurde nicht gefunden", "alert Job"}},
        {"0", FailedWith(0), {"start /bin/prog", "log Job: Ein unbekannter Fehler ist aufgetreten", "alert Job"}},
        {"-5", FailedWith(-5), {"start /bin/prog", "log Job: Ein unbekannter Fehler ist aufgetreten", "alert Job"}},
    };
    for (const auto& c : cases) {
        // Must be set before the run, because Launch hands it back during the dispatch.
        recorder_.startResult = c.result;
        EXPECT_EQ(run(TaskStandard), c.expected) << c.what;
    }
}

TEST_F(DispatcherTest, StandardTaskGetsItsParametersVisibilityAndTheServiceDirectory) {
    run(TaskStandard, "/bin/prog", "-x 'y z'");
    // The parameter text arrives as one string with its quotes untouched; splitting it is not the
    // dispatcher's job.
    EXPECT_EQ(recorder_.lastStart.parameters, std::optional<std::string>("-x 'y z'"));
    EXPECT_TRUE(recorder_.lastStart.visible);
    EXPECT_EQ(recorder_.lastStart.workingDirectory, "/opt/plandrel");
    // Parameters made of blanks count as none, so the launcher gets no value instead of three
    // blanks.
    run(TaskStandard, "/bin/prog", "   ");
    EXPECT_EQ(recorder_.lastStart.parameters, std::nullopt);
}

TEST_F(DispatcherTest, UnknownNameRunsAsStandardTaskWithEmptyPath) {
    // The recorder would accept even an empty path, so the failure is set by hand.
    recorder_.startResult = ProgramNotStarted(StartFileNotFound);
    TaskTable table{{.name = "Job", .exe = "/bin/prog", .type = TaskReboot}};
    // Calls Dispatch directly, as run() asks for "Job". The table's one row is a reboot task, so a
    // lookup that fell back to it would show up as "local reboot forced".
    dispatcher_.Dispatch(table, "Gone");
    EXPECT_EQ(recorder_.events, (Events{"start ", "log Gone: Die angegebene Datei wurde nicht gefunden", "alert Gone"}));
    EXPECT_FALSE(recorder_.lastStart.visible);
}

TEST_F(DispatcherTest, ActionTasksLogAcceptedRequestsAndReportRefusals) {
    // Built with the same function the dispatcher's text is compared to, so the test does not
    // depend on the C library's wording or language.
    const std::string refusedText = "log Job: " + LastErrorText(EPERM);
    const std::string reboot = "remote pc7 reboot=1 local=1 timeout=60 Der Computer wird neu gestartet";
    const std::string shutdown = "remote pc7 reboot=0 local=1 timeout=60 Der Computer wird heruntergefahren";
    const std::string remoteFailed = "log Job: Der PC konnte nicht heruntergefahren / neu gestartet werden.";
    struct Case {
        int type;
        Result<> result;
        Events expected;
    };
    // An accepted remote request starts the verification before the done line. On failure a text
    // given with the result wins over its number: EIO with "Access denied by policy" logs those
    // words. A number alone logs the system's text, and 0 without words logs no reason, just the
    // alert. Remote failures put their own general line first.
    const Case cases[] = {
        {TaskLogoff, Result<>::success(), {"local logoff forced", kDone}},
        {TaskReboot, Result<>::success(), {"local reboot forced", kDone}},
        {TaskPowerOff, Result<>::success(), {"local poweroff forced", kDone}},
        {TaskPowerOff, Result<>::failure(EPERM), {"local poweroff forced", refusedText, "alert Job"}},
        {TaskLogoff, Result<>::failure(0), {"local logoff forced", "alert Job"}},
        {TaskReboot, Result<>::failure(EIO, "Access denied by policy"),
         {"local reboot forced", "log Job: Access denied by policy", "alert Job"}},
        {TaskReboot, Result<>::failure("Access denied by policy"),  // the host's words without a number
         {"local reboot forced", "log Job: Access denied by policy", "alert Job"}},
        {TaskRemoteReboot, Result<>::success(), {reboot, "verify Job", kDone}},
        {TaskRemoteShutdown, Result<>::success(), {shutdown, "verify Job", kDone}},
        {TaskRemoteReboot, Result<>::failure(EPERM), {reboot, remoteFailed, refusedText, "alert Job"}},
        {TaskRemoteShutdown, Result<>::failure(0), {shutdown, remoteFailed, "alert Job"}},
        {TaskSendLog, Result<>::success(), {"sendlog Job", kDone}},
        {TaskSendLog, Result<>::failure(ECONNREFUSED), {"sendlog Job", "log Job: " + LastErrorText(ECONNREFUSED), "alert Job"}},
    };
    for (const auto& c : cases) {
        recorder_.result = c.result;
        // Local and log file tasks get "pc7" as well, but their events show no trace of it.
        EXPECT_EQ(run(c.type, "pc7"), c.expected) << c.type;
    }
}

TEST_F(DispatcherTest, UnknownTypesAreRejectedAndOnlyPositiveOnesAlert) {
    const std::string rejected = "log Job: Der Task konnte nicht ausgeführt werden. Ungültiger Task Typ";
    EXPECT_EQ(run(7), (Events{rejected, "alert Job"}));
    // 65536 is 2 to the power of 16 and would turn into 0 if cut to 16 bits; it has to be judged
    // as the positive number it is. No start event is expected either, so an unknown type does not
    // fall back to launching the program.
    EXPECT_EQ(run(65536), (Events{rejected, "alert Job"}));
    EXPECT_EQ(run(-1), (Events{rejected}));
}

// A start whose result comes later holds back what the dispatches after it do and
// report, so the log keeps the order of the dispatches.
TEST_F(DispatcherTest, WhatFollowsAStartWaitsForItsResult) {
    recorder_.holdStarts = true;
    const TaskTable table{{.name = "First", .exe = "/bin/one", .type = TaskStandard},
                          {.name = "Reboot", .exe = "", .type = TaskReboot},
                          {.name = "Missing", .exe = "/bin/gone", .type = TaskStandard},
                          {.name = "Bad", .exe = "", .type = 9}};
    dispatcher_.Dispatch(table, "First");
    dispatcher_.Dispatch(table, "Reboot");
    recorder_.startResult = FailedWith(StartFileNotFound);
    dispatcher_.Dispatch(table, "Missing");
    dispatcher_.Dispatch(table, "Bad");
    EXPECT_EQ(recorder_.events, (Events{"start /bin/one", "start /bin/gone"}));

    recorder_.Answer();
    EXPECT_EQ(recorder_.events, (Events{"start /bin/one", "start /bin/gone", "log First: Ausgeführt",
                                        "local reboot forced", "log Reboot: Ausgeführt"}));
    recorder_.events.clear();
    recorder_.Answer();
    EXPECT_EQ(recorder_.events, (Events{"log Missing: Die angegebene Datei wurde nicht gefunden", "alert Missing", "log Bad: Der Task konnte nicht ausgeführt werden. Ungültiger Task Typ",
                                        "alert Bad"}));
}

// A task that must not overlap itself counts as running from its start's dispatch on,
// before the launcher has said how the start went.
TEST(DispatcherOverlap, AStartOnItsWayCountsAsRunning) {
    Recorder recorder;
    recorder.holdStarts = true;
    recorder.startResult = ProgramStarted(::getpid());
    SystemClock clock;
    const ServiceContext context{clock, [&recorder](const std::string& source, const std::string& message) {
                                     recorder.events.push_back("log " + source + ": " + message);
                                 }};
    ProgramRuns runs(context, {});
    TaskDispatcher dispatcher(context, {"/opt/plandrel", &recorder, {&recorder, &recorder, &recorder}, &runs});
    const TaskTable table{{.name = "Once", .exe = "/bin/long", .type = TaskStandard, .noOverlap = true}};
    dispatcher.Dispatch(table, "Once");
    dispatcher.Dispatch(table, "Once");
    EXPECT_EQ(recorder.events, (Events{"start /bin/long"}));
    recorder.Answer();
    EXPECT_EQ(recorder.events, (Events{"start /bin/long", "log Once: Ausgeführt", "log Once: " +
                                       ServiceStrings().text(ServiceText::TaskStillRunning)}));
    EXPECT_TRUE(runs.IsRunning("Once"));
    runs.Stop();
}

TEST(ShellExecuteErrorText, MapsEveryCodeOfTheTable) {
    const std::pair<int, ServiceText> cases[] = {
        {2, ServiceText::StartFileNotFound},   {3, ServiceText::StartPathNotFound},
        {5, ServiceText::StartAccessDenied},   {8, ServiceText::StartOutOfMemory},
        {11, ServiceText::StartBadExecutable}, {26, ServiceText::StartSharingViolation},
        {27, ServiceText::StartBadExtension},  {28, ServiceText::StartDdeTimeout},
        {29, ServiceText::StartDdeFailed},     {30, ServiceText::StartDdeBusy},
        {31, ServiceText::StartNoAssociation}, {32, ServiceText::StartDllNotFound}};
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(ShellExecuteErrorText(code), ServiceStrings().text(message)) << code;
        // The comparison above would also pass if both texts were empty, so this makes sure there
        // is something to read.
        EXPECT_FALSE(ShellExecuteErrorText(code).empty()) << code;
    }
    // These are the gaps in the table, the values next to its ends and a negative one.
    for (int code : {0, 1, 4, 6, 7, 9, 10, 12, 25, 33, 1000, -1})
        EXPECT_EQ(ShellExecuteErrorText(code), "Ein unbekannter Fehler ist aufgetreten") << code;
}

TEST(LastErrorText, IsTheSystemTextAndFitsTheBuffer) {
    EXPECT_EQ(LastErrorText(ENOENT), std::strerror(ENOENT));
    // No system error has this number, yet the text must be neither empty nor longer than 199
    // bytes.
    EXPECT_LE(LastErrorText(123456).size(), 199u);
    EXPECT_FALSE(LastErrorText(123456).empty());
}

}  // namespace
}  // namespace plandrel
