/*
 * Covers the text forms in which the service and its callers talk: command line options, JSON
 * lines for requests, replies and task states, and ISO times with an offset. Most tests write a
 * value and read it back, then feed in junk that must be refused. The time tests switch the time
 * zone of the whole process and rely on a guard object to restore it. The last test follows log
 * entries into the last start and result kept for a task.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "common/control_protocol.h"
#include "resources/service_entry_results.h"
#include "service/host/command_line.h"
#include "common/task_health.h"

namespace plandrel {
namespace {

TEST(ControlCommandLine, OptionsThatTalkToTheServiceAndEverythingElse) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineAction action;
        std::string name;
    };
    // Options must match exactly, in case, order and number: "--List", "--list " with a blank and
    // "--json --list" are all invalid. The word after "--run" is taken as the name even if it
    // looks like an option. An empty path is refused just like a missing one.
    const Case cases[] = {
        {{"--list"}, CommandLineAction::List, ""},
        {{"--list", "--json"}, CommandLineAction::ListJson, ""},
        {{"--run", "Nacht Backup"}, CommandLineAction::RunTask, "Nacht Backup"},
        {{"--run", "--list"}, CommandLineAction::RunTask, "--list"},  // a name is a name
        {{"--help"}, CommandLineAction::Help, ""},
        {{"--version"}, CommandLineAction::Version, ""},
        {{"--check"}, CommandLineAction::Check, ""},
        {{"--check", "/tmp/neu.xml"}, CommandLineAction::Check, ""},
        {{"--check", "a", "b"}, CommandLineAction::Invalid, ""},
        {{"--check", ""}, CommandLineAction::Invalid, ""},
        {{"-i"}, CommandLineAction::Install, ""},
        {{}, CommandLineAction::RunService, ""},
        {{"--metrics-dir", "/tmp/metriken"}, CommandLineAction::RunService, ""},
        {{"--metrics-dir"}, CommandLineAction::Invalid, ""},
        {{"--metrics-dir", ""}, CommandLineAction::Invalid, ""},
        {{"--metrics-dir", "a", "b"}, CommandLineAction::Invalid, ""},
        {{"--json", "--list"}, CommandLineAction::Invalid, ""},
        {{"--run"}, CommandLineAction::Invalid, ""},
        {{"--run", "a", "b"}, CommandLineAction::Invalid, ""},
        {{"--List"}, CommandLineAction::Invalid, ""},
        {{"--list "}, CommandLineAction::Invalid, ""},
    };
    for (const auto& c : cases) {
        // The program's own name comes first, as in main, but no null pointer follows the last
        // argument, so the parser has to go by the count.
        std::vector<const char*> argv{"zorbex"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.action, c.action) << ArgumentText(static_cast<int>(argv.size()), argv.data());
        // The name is compared in every case, so a refused "--run a b" must not leave "a" behind.
        EXPECT_EQ(parsed.taskName, c.name);
    }
    // The table has no column for the directory; there the option only shows up as an ordinary
    // service run.
    const char* metrics[] = {"zorbex", "--metrics-dir", "/tmp/metriken"};
    EXPECT_EQ(ParseArguments(3, metrics).metricsDir, "/tmp/metriken");
}

TEST(ControlProtocol, LinesRoundTripAndJunkIsRefused) {
    // This state fills every optional member, while the next one leaves them empty, so both values
    // and nulls make the round trip. Quotes, a line end and a non-ASCII letter sit in the name.
    TaskStatus full{"Sicherung \"täglich\"\n", "Standard Task", "um 02:00:00", "2026-12-17T02:00:00+01:00",
                    "2026-12-16T02:00:00+01:00", "status 3", 4711, "failed", 12};
    full.lastSuccess = "2026-12-15T02:00:07+01:00";
    full.lastFailure = "2026-12-16T02:00:12+01:00";
    const TaskStatus empty{"Leer", "Reboot Task", "wird nie ausgeführt", {}, {}, {}, {}};
    const TaskStatus escaped{"C:\\Pfad\tmit\rSteuer\x01zeichen\x1f", "Standard Task", "\"\"", {}, {}, "\\", {}};
    for (const TaskStatus& status : {full, empty, escaped}) {
        // The reader takes one line as one object, so the line end inside the first name has to be
        // escaped; written raw it would cut the object in two.
        const std::string line = ToJsonLine(status);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one object, one line";
        const auto parsed = ParseControlReplyLine(line);
        ASSERT_TRUE(parsed && parsed->task);
        EXPECT_EQ(*parsed->task, status);
    }
    // A missing value is written as null under its key, not left out.
    for (const char* none : {"\"pid\":null", "\"last_success\":null", "\"last_failure\":null"})
        EXPECT_NE(ToJsonLine(empty).find(none), std::string::npos) << none;

    const auto run = ParseControlRequest(ToJsonLine(ControlRequest{"run", "Nacht"}));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->name, "Nacht");
    for (const char* command : {"list", "reload", "stop"}) {
        const auto parsed = ParseControlRequest(ToJsonLine(ControlRequest{command, {}}));
        ASSERT_TRUE(parsed) << command;
        EXPECT_EQ(parsed->command, command);
    }
    // Besides broken JSON this holds well-formed objects that are no request: an unknown command,
    // a run without a name and a run whose name is a number.
    for (const char* junk : {"", "{", "[]", "{\"command\":\"halt\"}", "{\"command\":\"run\"}", "{\"command\":\"run\",\"name\":3}"})
        EXPECT_FALSE(ParseControlRequest(junk)) << junk;
    const auto reply = ParseControlReplyLine(ToJsonLine(ControlReply{false, "unknown_task", 0}));
    ASSERT_TRUE(reply && reply->reply);
    EXPECT_FALSE(reply->reply->ok);
    EXPECT_EQ(reply->reply->error, "unknown_task");
}

TEST(ControlProtocol, TimesAreLocalIsoWithOffset) {
    // 20803 counts days from 1970-01-01. The machine's own zone applies here, so only the 19
    // characters of date and time are fixed; of the offset just its form is checked, six
    // characters with the colon at index 22.
    const std::string text = IsoLocalTime(TimeOfMoment(MakeMoment(20803, 8, 5, 9)));  // 2026-12-16
    EXPECT_EQ(text.substr(0, 19), "2026-12-16T08:05:09");
    ASSERT_EQ(text.size(), 25u);
    EXPECT_EQ(text[22], ':');
}

// Sets the time zone for one test and puts the previous one back.
class ZoneForTest {
public:
    ZoneForTest() {
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
    }
    // A TZ that was not set is removed again instead of being set to some value, as the two mean
    // different zones. The C library takes the change over with tzset.
    ~ZoneForTest() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    void use(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    // A copy, because the pointer from getenv may no longer hold the old value once setenv has
    // run.
    std::optional<std::string> saved_;
};

// The offset is written by hand: zones west of Greenwich and those off by half an hour.
TEST(ControlProtocol, TimesCarryTheZonesOffset) {
    ZoneForTest zone;
    // The first moment is day 20803 plus 29109 seconds, 08:05:09 in UTC; St. John's takes off
    // three and a half hours and shows 04:35:09. The early and late years need a time_t wider than
    // 32 bits.
    const std::tuple<const char*, std::time_t, const char*> cases[] = {
        {"UTC", 1797408309, "2026-12-16T08:05:09+00:00"},
        {"Europe/Berlin", 1797408309, "2026-12-16T09:05:09+01:00"},
        {"Europe/Berlin", 1782893109, "2026-07-01T10:05:09+02:00"},
        {"America/St_Johns", 1797408309, "2026-12-16T04:35:09-03:30"},
        {"Asia/Kolkata", 1797408309, "2026-12-16T13:35:09+05:30"},
        // Years of fewer digits are padded, a fifth digit is written as it is.
        {"UTC", -30636384833, "0999-03-04T05:06:07+00:00"},
        {"UTC", -62167219200, "0000-01-01T00:00:00+00:00"},
        {"UTC", 951782400, "2000-02-29T00:00:00+00:00"},
        {"UTC", 253402300800, "10000-01-01T00:00:00+00:00"},
    };
    for (const auto& [name, when, expected] : cases) {
        zone.use(name);
        EXPECT_EQ(IsoLocalTime(when), expected) << name;
        // Only the year 10000 gives 26 characters; it is written but not read back.
        if (std::string_view(expected).size() != 25) continue;  // not a text a status carries
        // Read back, the text names the same moment, whatever zone the reader is in.
        zone.use("America/New_York");
        // The zone was changed on purpose: a reader that used the local zone instead of the offset
        // in the text would get another moment. 09:05:09+01:00 must still give 08:05:09 in UTC.
        EXPECT_EQ(TimeOfIsoText(expected), std::optional<std::time_t>(when)) << expected;
    }
    // Each text but the empty one is a single step away from a valid time. 2100 is no leap year
    // although 2000, accepted above, is one, so the century rule is checked from both sides.
    for (const char* junk : {"", "2026-12-16T08:05:09", "2026-12-16T08:05:09Z", "2026-12-16 08:05:09+00:00",
                             "2026-13-16T08:05:09+00:00", "2026-02-30T08:05:09+00:00", "2026-12-16T24:05:09+00:00",
                             "2026-12-16T08:05:09+0a:00", "2100-02-29T08:05:09+00:00", "2026-00-16T08:05:09+00:00",
                             "2026-12-00T08:05:09+00:00", "2026-12-16T08:60:09+00:00", "2026-12-16T08:05:09+00/00"})
        EXPECT_FALSE(TimeOfIsoText(junk)) << junk;
}

// A local clock reading becomes a moment as mktime makes it, around the changes of the
// clock too: a reading that comes twice is its first, a skipped one moves on.
TEST(ControlProtocol, LocalReadingsBecomeMomentsAcrossClockChanges) {
    ZoneForTest zone;
    // Days since 1970-01-01 on which the clocks change, as MakeMoment takes them.
    constexpr std::int64_t kBerlinBack = 20751;   // 2026-10-25
    constexpr std::int64_t kBerlinAhead = 20541;  // 2026-03-29
    constexpr std::int64_t kAmericaAhead = 20520; // 2026-03-08
    // In Berlin 02:30 comes twice on the October day, and the offset +02:00 shows that the first
    // was taken. On the March day 02:30 does not exist and becomes 03:30+02:00, one hour on.
    // Readings shortly before and after the change must come out unmoved.
    const std::tuple<const char*, LocalMoment, const char*> cases[] = {
        {"Europe/Berlin", MakeMoment(kBerlinBack, 2, 30, 0), "2026-10-25T02:30:00+02:00"},
        {"Europe/Berlin", MakeMoment(kBerlinBack, 3, 30, 0), "2026-10-25T03:30:00+01:00"},
        {"Europe/Berlin", MakeMoment(kBerlinBack, 1, 59, 59), "2026-10-25T01:59:59+02:00"},
        {"Europe/Berlin", MakeMoment(kBerlinAhead, 2, 30, 0), "2026-03-29T03:30:00+02:00"},
        {"Europe/Berlin", MakeMoment(kBerlinAhead, 5, 0, 0), "2026-03-29T05:00:00+02:00"},
        {"Europe/Berlin", MakeMoment(kBerlinAhead, 1, 0, 0), "2026-03-29T01:00:00+01:00"},
        {"America/St_Johns", MakeMoment(kAmericaAhead, 2, 0, 0), "2026-03-08T03:00:00-02:30"},
        {"America/St_Johns", MakeMoment(kAmericaAhead, 23, 59, 59), "2026-03-08T23:59:59-02:30"},
        {"Asia/Kolkata", MakeMoment(kBerlinBack, 0, 0, 0), "2026-10-25T00:00:00+05:30"},
    };
    for (const auto& [name, moment, expected] : cases) {
        zone.use(name);
        EXPECT_EQ(IsoLocalTime(TimeOfMoment(moment)), expected) << name << " " << expected;
    }
}

TEST(TaskHealth, EntriesBecomeLastStartAndResult) {
    // Only the first line of an entry counts for a status, and a text of no known form is itself
    // the result. The last two entries give no result, since they do not tell how a run went.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Ausgeführt", "started"},
        {"Der Task wurde mit dem Status 3 beendet.\nZeile", "status 3"},
        {"Der Task wurde durch das Signal SIGKILL beendet.", "signal SIGKILL"},
        {"Die angegebene Datei wurde nicht gefunden", "Die angegebene Datei wurde nicht gefunden"},
        {"Der Task wurde nicht gestartet, da er noch läuft.", std::nullopt},
        {"Der Start wurde nachgeholt.", std::nullopt},
    };
    for (const auto& [entry, result] : cases) EXPECT_EQ(ResultOfEntry(entry), result) << entry;

    // The start at 100 sets the last start, the end at 130 the result, and the skipped start at
    // 140 may change neither. If it did, a task still running would lose its real start time.
    TaskHealth health(ServiceEntryResults());
    health.Note("Backup", "Ausgeführt", 100);
    health.Note("Backup", "Der Task wurde mit dem Status 3 beendet.", 130);
    health.Note("Backup", "Der Task wurde nicht gestartet, da er noch läuft.", 140);
    const TaskHealthRecord* record = health.Find("Backup");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lastStart, 100);
    EXPECT_EQ(record->lastResult, "status 3");
    EXPECT_EQ(health.Find("Anderer"), nullptr);
}

}  // namespace
}  // namespace plandrel
