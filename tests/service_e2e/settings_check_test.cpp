// "zorbex --check" as an administrator uses it before a reload: a copy of build/bin, the
// installed config.xml or a file given by path, the verdict in the exit status and every
// finding on standard error with its line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using testing::CliResult;
using testing::ServiceInstall;
using testing::Task;
using testing::TempDir;

// One element a line: the settings on lines 1 to 4, task i (from 1) on line 4 + i.
std::string Lines(const std::vector<std::string>& tasks, const std::string& servers = "") {
    std::string text = "<settings>\n<front_settings><mail_subject/><mail_text/></front_settings>\n"
                       "<smtp><servers><sender/>" + servers + "</servers><recievers/></smtp>\n<task_list>\n";
    for (const std::string& task : tasks) text += task + "\n";
    return text + "</task_list>\n</settings>\n";
}

// A task of the fixture with one element's text replaced.
std::string With(std::string task, const std::string& element, const std::string& text) {
    const std::string open = "<" + element + ">";
    const auto begin = task.find(open) + open.size();
    return task.replace(begin, task.find("</" + element + ">", begin) - begin, text);
}

class SettingsCheck : public ::testing::Test {
protected:
    SettingsCheck() { std::filesystem::permissions(install_.path(), std::filesystem::perms(0755)); }

    CliResult check(const std::string& arguments) {
        return testing::RunCommandLine((install_ / "zorbex").string() + " --check" + arguments, work_.path());
    }

    ServiceInstall install_;
    TempDir work_;
    const std::string good_ = Task("Gut", "/bin/true", "", 0, 1, 60);
};

TEST_F(SettingsCheck, WhatTheServiceWouldRefuseFailsWithItsLine) {
    struct Case {
        const char* what;
        std::string config;
        std::string finding;  // after "<file>:"
    };
    const Case cases[] = {
        {"an unclosed tag", "<settings>\n<task_list>\n<task><name>Gut</nam></task>\n</task_list>\n</settings>\n",
         "3:18: Fehler: Die Datei ist kein wohlgeformtes XML: Start-Tag und End-Tag passen nicht zusammen\n"},
        {"a task with a value that does not convert", Lines({good_, With(good_, "flag", "oft")}),
         "6: Fehler: Der Wert \"oft\" von \"flag\" ist ungültig (Task 2)\n"},
        {"a task without an element", Lines({good_, good_, With(good_, "stop", "")}),
         "7: Fehler: Das Element \"stop/sec\" fehlt (Task 3)\n"},
        {"a mail server with a switch that is none",
         Lines({good_}, "\n<server><servername>127.0.0.1</servername><authentify>vielleicht</authentify></server>\n"),
         "4: Fehler: Der Wert \"vielleicht\" von \"authentify\" ist ungültig (Server 1)\n"},
        {"no task", Lines({}), "4: Fehler: Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = work_.write("probe.xml", c.config);
        const CliResult result = check(" " + file.string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(file.string() + ":" + c.finding, 0), 0u) << result.err;
    }
    const CliResult missing = check(" " + (work_ / "nirgends.xml").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nirgends.xml: Fehler: Die Datei kann nicht gelesen werden: "), std::string::npos)
        << missing.err;
}

// The service stops reading at the first bad task; the check tells every one, each with its
// own line and number, so that one round of fixes is enough.
TEST_F(SettingsCheck, EveryBadTaskIsToldNotOnlyTheFirst) {
    const auto file = work_.write("probe.xml", Lines({good_, With(good_, "flag", "oft"), good_, With(good_, "stop", "")}));
    const CliResult result = check(" " + file.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, file.string() + ":6: Fehler: Der Wert \"oft\" von \"flag\" ist ungültig (Task 2)\n" +
                              file.string() + ":8: Fehler: Das Element \"stop/sec\" fehlt (Task 4)\n");
}

// Without a file the installed config.xml is checked, and like the service the check refuses
// settings that others than root and the service account could change.
TEST_F(SettingsCheck, TheInstalledFileIsRefusedWhenOthersCouldChangeIt) {
    const auto config = install_.write("config.xml", Lines({good_}));
    std::filesystem::permissions(config, std::filesystem::perms(0644));
    const CliResult trusted = check("");
    EXPECT_EQ(trusted.status, 0) << trusted.err;
    EXPECT_EQ(trusted.out, config.string() + ": in Ordnung\n");

    std::filesystem::permissions(config, std::filesystem::perms(0666));
    const CliResult untrusted = check("");
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_EQ(untrusted.err.rfind(config.string() + ": Fehler: Nur root und das Dienstkonto", 0), 0u) << untrusted.err;
    EXPECT_NE(untrusted.err.find("ist für Gruppe oder andere beschreibbar"), std::string::npos) << untrusted.err;
    EXPECT_EQ(check(" " + config.string()).status, 0) << "a file given by path is only read";
}

// Tasks the service loads but never starts are warnings: the file is taken (status 0), and
// each such task is named with its line. The file is only read.
TEST_F(SettingsCheck, TasksThatNeverStartAreWarnings) {
    std::string window = With(With(With(good_, "flag", "7"), "start", "<sec>0</sec><min>0</min><hour>8</hour>"), "stop",
                              "<sec>0</sec><min>0</min><hour>8</hour>");
    const std::string text = Lines({With(good_, "flag", "5"), good_, With(With(good_, "name", "Neun"), "type", "9"), window,
                                    With(With(good_, "flag", "9"), "day", "0,0,0,0,0,0,0")});
    const auto file = work_.write("probe.xml", text);
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    const CliResult result = check(" " + file.string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, file.string() + ": in Ordnung\n");
    const std::string at = file.string() + ":";
    EXPECT_EQ(result.err,
              at + "5: Warnung: Der Task „Gut“ wird nie ausgeführt: der Zeitplan flag 5 startet keinen Task.\n" +
              at + "7: Warnung: Der Task „Neun“ wird nie ausgeführt: eine Art 9 gibt es nicht.\n" +
              at + "8: Warnung: Der Task „Gut“ wird nie ausgeführt: Start- und Stoppzeit sind gleich.\n" +
              at + "9: Warnung: Der Task „Gut“ wird nie ausgeführt: sein Zeitplan erreicht keinen Start.\n");
    EXPECT_EQ(testing::ReadFile(file), text);
    EXPECT_FALSE(std::filesystem::exists(install_ / "log.xml")) << "the check writes no entry";
}

}  // namespace
}  // namespace plandrel
