// "zorbex --list" and "zorbex --run" as an administrator uses them: against the real
// service from a copy of build/bin, and without one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "common/control_protocol.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::CliResult;
using testing::LogEntries;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::TempDir;
using testing::WaitFor;

// The task lines of `--list --json`.
std::vector<TaskStatus> ListedTasks(const std::string& out) {
    std::vector<TaskStatus> tasks;
    std::size_t begin = 0;
    for (auto end = out.find('\n'); end != std::string::npos; begin = end + 1, end = out.find('\n', begin))
        if (auto line = ParseControlReplyLine(out.substr(begin, end - begin)); line && line->task)
            tasks.push_back(*line->task);
    return tasks;
}

// GoogleTest builds a new fixture for each test, so install_ and work_ are not shared between
// them. A test writes config.xml before it creates a ServiceRun, because the service takes its
// tasks from there at the start; cli() then runs the program of the same folder, with or without a
// service behind it.
class ControlSocket : public ::testing::Test {
protected:
    ControlSocket() {
        // The stand-in for another user must reach the program to run it.
        std::filesystem::permissions(install_.path(), std::filesystem::perms(0755));
    }

    // zorbex with `arguments` (already quoted for the shell), optionally as nobody.
    CliResult cli(const std::string& arguments, bool asNobody = false) {
        std::string command = (install_ / "zorbex").string() + " " + arguments;
        // setpriv goes in front of the same command line and drops the supplementary groups too;
        // switching to another user needs a privileged test run.
        if (asNobody) command = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command;
        return testing::RunCommandLine(command, work_.path());
    }
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto file = work_.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }
    // Compares whole entries of the form "name|text", such as "Markieren|Ausgeführt", and rereads
    // the log on each call, so it can be polled.
    std::size_t count(const std::string& entry) {
        const auto entries = LogEntries(install_ / "log.xml");
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    std::filesystem::path socket() const { return install_ / "zorbex.sock"; }

    // The ServiceRun objects are locals of the test bodies and end before these members do, so the
    // folders outlive them.
    ServiceInstall install_;
    TempDir work_;
};

TEST_F(ControlSocket, ListAndRunAgainstTheRunningService) {
    const auto marks = work_ / "marks";
    const auto mark = script("mark", "echo run >> \"$1\"");
    const auto sleeper = script("sleeper", "exec sleep 30");
    install_.write("config.xml", testing::Config(Task("Markieren", mark.string(), marks.string(), 0, 1, 3600) +
                                                 Task("Schläfer", sleeper.string(), "", 0, 1, 1)));
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket()) && count("Schläfer|Ausgeführt") >= 1; }, 20s))
        << ReadFile(install_ / "stderr.txt");
    struct stat info {};
    ASSERT_EQ(::stat(socket().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Run now: started at once, logged as its timer would, its timer left alone.
    const auto ran = cli("--run Markieren");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marks) == "run\n" && count("Markieren|Ausgeführt") == 1; }, 10s));
    const auto unknown = cli("--run Unbekannt");
    EXPECT_EQ(unknown.status, 4);
    EXPECT_NE(unknown.err.find("Unbekannt"), std::string::npos);

    const auto listed = cli("--list --json");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<TaskStatus> tasks = ListedTasks(listed.out);
    ASSERT_EQ(tasks.size(), 2u) << listed.out;
    EXPECT_EQ(tasks[0].name, "Markieren");
    EXPECT_EQ(tasks[0].kind, "Standard Task");
    EXPECT_EQ(tasks[0].schedule, "alle 00:00:3600");  // the fixture writes the hour as seconds
    EXPECT_EQ(tasks[0].lastResult, "started");
    ASSERT_TRUE(tasks[0].lastStart);
    ASSERT_TRUE(tasks[0].nextRun);
    EXPECT_EQ(tasks[0].nextRun->size(), 25u) << "ISO 8601 with offset: " << *tasks[0].nextRun;
    // The plan's time, not the moment of asking plus what is left: the same on every call
    // until it has passed, whatever fraction of a second the calls fall on.
    for (int call = 0; call < 5; ++call) {
        const std::vector<TaskStatus> again = ListedTasks(cli("--list --json").out);
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[0].nextRun, tasks[0].nextRun) << "call " << call;
    }
    EXPECT_FALSE(tasks[0].pid);
    EXPECT_EQ(tasks[1].name, "Schläfer");
    ASSERT_TRUE(tasks[1].pid);
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(*tasks[1].pid) + "/comm"), "sleep\n");

    const auto table = cli("--list");
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out.rfind("Name", 0), 0u) << table.out;
    EXPECT_NE(table.out.find("Schläfer"), std::string::npos);
    EXPECT_NE(table.out.find("gestartet"), std::string::npos);

    // Callers that are neither root nor the service account: the socket's mode keeps them
    // out, and when it does not, the peer check does.
    EXPECT_EQ(cli("--run Markieren", true).status, 77);
    EXPECT_EQ(cli("--list", true).status, 77);
    ASSERT_EQ(::chmod(socket().c_str(), 0666), 0);
    const auto refused = cli("--run Markieren", true);
    EXPECT_EQ(refused.status, 77) << refused.err;
    EXPECT_EQ(ReadFile(marks), "run\n") << "a caller not allowed starts nothing";

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(20s), 0);
    EXPECT_FALSE(std::filesystem::exists(socket()));
}

TEST_F(ControlSocket, WithoutAServiceListShowsTheConfigurationAndBothExitThree) {
    install_.write("config.xml", testing::Config(Task("Nachts", "/bin/true", "", 0, 1, 600)));
    const auto listed = cli("--list");
    EXPECT_EQ(listed.status, 3);
    EXPECT_NE(listed.err.find("läuft nicht"), std::string::npos) << listed.err;
    EXPECT_NE(listed.out.find("Nachts"), std::string::npos);
    EXPECT_NE(listed.out.find("alle 00:00:600"), std::string::npos) << listed.out;
    // An interval counts from the service's start: without one there is no time to show.
    const std::vector<TaskStatus> tasks = ListedTasks(cli("--list --json").out);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_FALSE(tasks[0].nextRun) << *tasks[0].nextRun;
    const auto ran = cli("--run Nachts");
    EXPECT_EQ(ran.status, 3);
    EXPECT_NE(ran.err.find("läuft nicht"), std::string::npos);
}

// A name that is not UTF-8 or carries control characters is listed in one unambiguous form,
// the same in the table and in always-valid JSON, never raw to the terminal; --run takes
// either that form or the raw bytes.
TEST_F(ControlSocket, NamesAreListedSafelyAndRunByEitherForm) {
    const std::string raw = "Bad\xff\x1b[31mRot\\x";
    // The byte 0xff and the escape character each become four visible characters, and the
    // backslash in the name is doubled, so a literal "\x" cannot be mistaken for an escaped byte.
    const std::string shown = "Bad\\xff\\x1b[31mRot\\\\x";
    const auto marks = work_ / "marks";
    const auto mark = script("mark", "echo run >> \"$1\"");
    install_.write("config.xml", testing::Config(Task(raw, mark.string(), marks.string(), 0, 1, 3600) +
                                                 Task("Glocke\a", "/bin/true", "", 0, 1, 3600)));
    // Run once without a service and once with it, so both sources of the list must give the same
    // names. A failed ASSERT_TRUE leaves only this lambda, not the test.
    const auto checkListings = [&](int expectedStatus) {
        const auto table = cli("--list");
        EXPECT_EQ(table.status, expectedStatus) << table.err;
        EXPECT_NE(table.out.find(shown), std::string::npos) << table.out;
        EXPECT_NE(table.out.find("Glocke\\x07"), std::string::npos) << table.out;
        // find_first_of looks for any one of the three bytes, not for the sequence.
        EXPECT_EQ(table.out.find_first_of("\x1b\a\xff"), std::string::npos) << "raw control bytes reach the terminal";

        const auto json = cli("--list --json");
        EXPECT_EQ(json.status, expectedStatus) << json.err;
        std::vector<std::string> names;
        std::size_t begin = 0;
        for (auto end = json.out.find('\n'); end != std::string::npos; begin = end + 1, end = json.out.find('\n', begin)) {
            const auto line = ParseControlReplyLine(json.out.substr(begin, end - begin));
            ASSERT_TRUE(line) << "not valid JSON: " << json.out.substr(begin, end - begin);
            if (line->task) names.push_back(line->task->name);
        }
        // The parser has already undone the JSON escaping, so these are the names a reader of the
        // JSON gets, equal to those in the table.
        EXPECT_EQ(names, (std::vector<std::string>{shown, "Glocke\\x07"}));
    };
    checkListings(3);  // from config.xml, without a service

    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket()); }, 20s)) << ReadFile(install_ / "stderr.txt");
    checkListings(0);
    // Single quotes keep the shell from touching the backslashes.
    EXPECT_EQ(cli("--run '" + shown + "'").status, 0);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marks) == "run\n"; }, 10s));
    EXPECT_EQ(cli("--run '" + raw + "'").status, 0);
    // The second line proves that the raw bytes reached the same task as the escaped form.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marks) == "run\nrun\n"; }, 10s));
    // The beginning of a name is not enough; it has to match as a whole.
    EXPECT_EQ(cli("--run 'Bad'").status, 4);
}

// A config.xml that the service could not load is said on standard error, with the place
// and the reason, beside the running service's list and beside the list read from the file.
TEST_F(ControlSocket, ListSaysWhyConfigXmlCannotBeLoaded) {
    install_.write("config.xml", testing::Config(Task("Läuft", "/bin/true", "", 0, 1, 3600)));
    ServiceRun run(install_.path());
    // The start entry is awaited as well, because the file is replaced next and the service must
    // have loaded the first one by then.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket()) && count("zorbex| [plandrel Dienst gestartet]") == 1; },
                        20s))
        << ReadFile(install_ / "stderr.txt");
    std::string typo = Task("Neu", "/bin/true", "", 0, 1, 60);
    // 14 is the length of "<flag>1</flag>". If Task() stopped writing exactly that text, find
    // would return npos and replace would throw.
    typo.replace(typo.find("<flag>1</flag>"), 14, "<flag>x</flag>");
    install_.write("config.xml", testing::Config(Task("Läuft", "/bin/true", "", 0, 1, 3600) + "\n" + typo));
    const std::string why = (install_ / "config.xml").string() + ":2: Fehler: Der Wert \"x\" von \"flag\" ist ungültig (Task 2)\n";

    const auto running = cli("--list");
    EXPECT_EQ(running.status, 0) << running.err;
    EXPECT_NE(running.out.find("Läuft"), std::string::npos) << running.out;
    // No SIGHUP was sent, so the service still holds the list it started with.
    EXPECT_EQ(running.out.find("Neu"), std::string::npos) << "the running list, not the file's";
    EXPECT_EQ(running.err, "config.xml kann nicht geladen werden:\n" + why +
                               "Der Dienst zeigt die Tasks, die er zuletzt geladen hat.\n");

    ::kill(run.pid(), SIGTERM);
    // Fatal, since a service still running would answer the next --list and the case without one
    // would go untested.
    ASSERT_EQ(run.wait(20s), 0);
    const auto stopped = cli("--list");
    EXPECT_EQ(stopped.status, 3);
    EXPECT_NE(stopped.err.find("läuft nicht"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("config.xml kann nicht geladen werden:\n" + why), std::string::npos) << stopped.err;
    // The closing sentence about the last loaded tasks belongs to a running service only.
    EXPECT_EQ(stopped.err.find("zuletzt geladen"), std::string::npos) << stopped.err;
}

TEST_F(ControlSocket, HelpVersionAndUnknownOptions) {
    const auto help = cli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--run NAME"), std::string::npos);
    const auto version = cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zorbex ", 0), 0u);
    // Covers a misspelt option, an unknown addition to a valid one, a missing NAME, two options
    // that exclude each other, and --check with one argument too many or an empty one. The shell
    // passes '' on as an empty argument.
    for (const char* invalid : {"--lst", "--list --xml", "--run", "-I", "--help --version", "--check a b", "--check ''"}) {
        const auto refused = cli(invalid);
        EXPECT_EQ(refused.status, 2) << invalid;
        EXPECT_NE(refused.err.find("Ungültige Kommandozeilenoption"), std::string::npos) << invalid;
    }
}

}  // namespace
}  // namespace plandrel
