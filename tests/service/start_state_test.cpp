#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/control_protocol.h"
#include "service/schedule/start_state.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

ConfigTask StartTask(const std::string& name, int flag, int hour, bool catchUp) {
    ConfigTask record;
    record.name = name;
    record.flag = flag;
    record.interval.sec = record.interval.min = record.interval.hour = -1;
    record.start.hour = static_cast<std::int16_t>(hour);
    record.start.min = record.start.sec = 0;
    record.stop.sec = record.stop.min = record.stop.hour = -1;
    record.days = {true, true, true, true, true, false, false};
    record.catchUp = catchUp;
    return record;
}

TEST(CatchUp, OnlyStartTimeTasksWithTheSwitchWhoseTimePassedAndDidNotRunToday) {
    const LocalMoment dayTen = MakeMoment(20000, 10, 0, 0);
    const std::time_t todayNine = TimeOfMoment(MakeMoment(20000, 9, 0, 0));
    const std::time_t yesterday = TimeOfMoment(MakeMoment(19999, 9, 0, 0));
    struct Case {
        ConfigTask record;
        StartState state;
        bool due;
    };
    const Case cases[] = {
        {StartTask("a", 2, 8, true), {}, true},
        {StartTask("b", 2, 8, false), {}, false},          // switch off
        {StartTask("c", 2, 11, true), {}, false},          // start time still to come
        {StartTask("d", 3, 8, true), {}, false},           // interval tasks switch on by themselves
        {StartTask("e", 2, 8, true), {{"e", todayNine}}, false},  // ran today
        {StartTask("f", 2, 8, true), {{"f", yesterday}}, true},
        {StartTask("g", 10, 8, true), {}, dayTen.weekday < 5},
    };
    for (const auto& c : cases) {
        const auto due = TasksToCatchUp({c.record}, dayTen, c.state);
        EXPECT_EQ(!due.empty(), c.due) << c.record.name;
    }
    // A name is made up once, by its first record.
    EXPECT_EQ(TasksToCatchUp({StartTask("x", 2, 8, true), StartTask("x", 2, 7, true)}, dayTen, {}),
              std::vector<int>{0});
}

TEST(StartStateFile, RoundTripsAndSkipsWhatItCannotRead) {
    testing::TempDir dir;
    const auto file = dir / "zorbex.state";
    EXPECT_TRUE(LoadStartState(file).empty());
    const StartState state{{"Sicherung täglich", 1800000000}, {"b", 42}};
    ASSERT_TRUE(SaveStartState(file, state));
    EXPECT_EQ(LoadStartState(file), state);
    dir.write("zorbex.state", "17 eins\nkaputt\n12x zwei\n\n99 \n5 drei vier\n");
    EXPECT_EQ(LoadStartState(file), (StartState{{"eins", 17}, {"drei vier", 5}}));
}

// Task names and start times are nobody else's business, whatever the umask: a new file is
// the service account's alone; a mode the administrator gave an existing one stays.
TEST(StartStateFile, ANewFileIsOwnerOnlyAnExistingOneKeepsItsMode) {
    testing::TempDir dir;
    const auto file = dir / "zorbex.state";
    const mode_t umaskBefore = ::umask(022);
    const bool saved = SaveStartState(file, {{"a", 1}});
    ::umask(umaskBefore);
    ASSERT_TRUE(saved);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SaveStartState(file, {{"b", 2}}));
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // Never wider than the log's own mode: what others could read goes.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_TRUE(SaveStartState(file, {{"c", 3}}));
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TaskOutcome Outcome(OutcomeKind kind, std::time_t at, std::optional<std::time_t> startedAt = std::nullopt) {
    TaskOutcome outcome;
    outcome.task = "T";
    outcome.kind = kind;
    outcome.at = at;
    outcome.startedAt = startedAt;
    return outcome;
}

// What a run's outcomes leave of it: the last start, the result the list names, the word,
// the duration of the last run that ended, when the last success and the last failure were.
TEST(RememberedRun, TakesEachOutcomeAsTheListNamesIt) {
    auto failed = Outcome(OutcomeKind::Failed, 130, 100);
    failed.exitStatus = 3;
    failed.text = "Der Task wurde mit dem Status 3 beendet.\nletzte Zeile";
    auto killed = Outcome(OutcomeKind::Signal, 160, 150);
    killed.signal = 9;
    auto notFound = Outcome(OutcomeKind::StartFailed, 170);
    notFound.text = "Die angegebene Datei wurde nicht gefunden";
    auto mailFailed = Outcome(OutcomeKind::Failed, 190, 180);
    mailFailed.text = "Verbindung abgelehnt\nzweite Zeile";
    auto silentRefusal = Outcome(OutcomeKind::StartFailed, 200);
    const std::optional<std::time_t> none;
    struct Case {
        const char* what;
        TaskOutcome outcome;
        std::optional<std::string> result;
        std::optional<OutcomeKind> word;
        std::optional<std::time_t> lastStart;
        std::optional<std::int64_t> duration;
        std::optional<std::time_t> lastSuccess;
        std::optional<std::time_t> lastFailure;
    };
    // One run after another, each on what the one before left.
    const Case cases[] = {
        {"a start", Outcome(OutcomeKind::Started, 100, 100), "started", OutcomeKind::Started, 100, std::nullopt, none, none},
        {"its end with a status", failed, "status 3", OutcomeKind::Failed, 100, 30, none, 130},
        {"a skip is a note", Outcome(OutcomeKind::Skipped, 140), "status 3", OutcomeKind::Failed, 100, 30, none, 130},
        {"a signal", killed, "signal SIGKILL", OutcomeKind::Signal, 100, 10, none, 160},
        {"a failed start", notFound, "Die angegebene Datei wurde nicht gefunden", OutcomeKind::StartFailed, 100, 10, none, 170},
        {"a catch-up is a note", Outcome(OutcomeKind::CaughtUp, 175), "Die angegebene Datei wurde nicht gefunden",
         OutcomeKind::StartFailed, 100, 10, none, 170},
        {"a failed mail: its first line", mailFailed, "Verbindung abgelehnt", OutcomeKind::Failed, 100, 10, none, 190},
        {"a refusal without words leaves no result, but is a failure", silentRefusal, "Verbindung abgelehnt",
         OutcomeKind::Failed, 100, 10, none, 200},
        {"a success that began later", Outcome(OutcomeKind::Success, 260, 250), "started", OutcomeKind::Success, 250, 10, 260, 200},
        {"a start keeps both times", Outcome(OutcomeKind::Started, 270, 270), "started", OutcomeKind::Started, 270, 10, 260, 200},
        {"an older run ending does not move the start back", Outcome(OutcomeKind::Success, 300, 240), "started",
         OutcomeKind::Success, 270, 60, 300, 200},
    };
    RememberedRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run.Take(c.outcome);
        EXPECT_EQ(run.LastResult(), c.result);
        EXPECT_EQ(run.lastOutcome, c.word);
        EXPECT_EQ(run.lastStart, c.lastStart);
        EXPECT_EQ(run.lastDuration, c.duration);
        EXPECT_EQ(run.lastSuccess, c.lastSuccess);
        EXPECT_EQ(run.lastFailure, c.lastFailure);
    }
}

// Whatever a name or a failure's text holds comes back as it was; files of the older forms
// are read as what they held.
TEST(StartStateFile, RemembersResultsAndReadsTheOlderForms) {
    testing::TempDir dir;
    const auto file = dir / "zorbex.state";
    RememberedRuns runs;
    runs["Sicherung täglich"] = {1800000000, OutcomeKind::Failed, 3, "", 42, 1799990000, 1800000042};
    runs["b c"] = {std::nullopt, OutcomeKind::StartFailed, std::nullopt, "50% voll - kein Platz\tmehr", std::nullopt,
                   std::nullopt, 1800000001};
    runs["-"] = {7, OutcomeKind::Signal, std::nullopt, "SIGKILL", 0, 5, std::nullopt};
    runs["x"] = {8, OutcomeKind::StartFailed, std::nullopt, "-", std::nullopt};
    runs["leer"] = {};
    ASSERT_TRUE(SaveRememberedRuns(file, runs));
    EXPECT_EQ(LoadRememberedRuns(file), runs) << testing::ReadFile(file);
    EXPECT_EQ(LoadStartState(file), (StartState{{"Sicherung täglich", 1800000000}, {"-", 7}, {"x", 8}}));

    dir.write("zorbex.state", std::string(kStateFileHeader) +
                                  "\n5 failed 1 2 4 5 - gut\n5 failed 1 2 x 5 - schlecht\n5 failed 1 2 - - kurz\n");
    EXPECT_EQ(LoadRememberedRuns(file), (RememberedRuns{{"gut", {5, OutcomeKind::Failed, 1, "", 2, 4, 5}}}));
    dir.write("zorbex.state", std::string(kStateFileHeaderWithoutSuccess) +
                                  "\n5 failed 1 2 - gut\n5 falsch - - - schlecht\n5 - - - %4 kaputt\nzu kurz\n");
    EXPECT_EQ(LoadRememberedRuns(file), (RememberedRuns{{"gut", {5, OutcomeKind::Failed, 1, "", 2}}}));
    dir.write("zorbex.state", "1800000000 Alt\n");
    EXPECT_EQ(LoadRememberedRuns(file), (RememberedRuns{{"Alt", {1800000000, std::nullopt, std::nullopt, "", std::nullopt}}}));
}

// A link put where the state belongs is neither read through nor replaced.
TEST(StartStateFile, ALinkInItsPlaceIsNeitherReadNorReplaced) {
    testing::TempDir dir;
    const auto secret = dir.write("secret", "1800000000 Geheim\n");
    const auto file = dir / "zorbex.state";
    std::filesystem::create_symlink(secret, file);
    EXPECT_TRUE(LoadStartState(file).empty());
    EXPECT_FALSE(SaveStartState(file, {{"a", 1}}));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(testing::ReadFile(secret), "1800000000 Geheim\n");
}

}  // namespace
}  // namespace plandrel
