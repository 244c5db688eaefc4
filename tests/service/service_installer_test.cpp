/*
 * Checks how the service program reads its command line and how install and uninstall treat the
 * unit folder, systemd, the event log and the terminal. The fixture gives a test its own temporary
 * folder, recording manager, recording log and scratch terminal; a test runs an action against
 * them, then compares exit code, files, calls and entries. Manager calls and log entries pile up
 * over a test, so a test that acts twice clears what it wants to look at afresh. The last test
 * covers the entry written when the service cannot start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/systemd/service_unit.h"
#include "service/host/command_line.h"
#include "tests/common/temp_dir.h"
#include "tests/common/recording_event_log.h"

namespace plandrel {
namespace {

using testing::EventEntry;
using testing::ReadFile;
using testing::RecordingEventLog;
using testing::TempDir;

// Stands in for systemd: records the calls, answers as told.
class RecordingManager final : public ServiceManager {
public:
    bool Reload() override { return record("reload"); }
    bool Enable(const std::string& unit) override { return record("enable " + unit); }
    bool Disable(const std::string& unit) override { return record("disable " + unit); }
    bool Stop(const std::string& unit) override { return record("stop " + unit); }
    bool answer = true;
    // Compared with the whole recorded text, so "enable zorbex.service" refuses that call and lets
    // "reload" through. Left empty it refuses nothing, because a recorded call is never an empty
    // string.
    std::string refuses;  // the one call answered "no" while answer stays yes
    std::vector<std::string> calls;

private:
    // Notes the call before deciding on the answer, so refused calls show up in the list too and a
    // test can see how far the installer got.
    bool record(const std::string& call) {
        calls.push_back(call);
        return answer && call != refuses;
    }
};

TEST(CommandLine, OnlyExactDashIAndDashUAreCommands) {
    const std::pair<const char*, CommandLineAction> cases[] = {
        {"-i", CommandLineAction::Install},       {"-u", CommandLineAction::Uninstall},
        {"", CommandLineAction::RunService},      {"-I", CommandLineAction::Invalid},
        {"/i", CommandLineAction::Invalid},       {"-U", CommandLineAction::Invalid},
        {"-i -u", CommandLineAction::Invalid},    {" -i", CommandLineAction::Invalid},
        {"--install", CommandLineAction::Invalid}};
    // The quotes in the failure text make the empty string and the leading blank of " -i" visible.
    for (const auto& [text, action] : cases) EXPECT_EQ(ParseCommandLine(text), action) << '"' << text << '"';

    // The count includes the program name: 1 means no arguments and gives "", 3 joins the two
    // arguments with a blank to "-i now". Joined like this, extra words stay part of the text, and
    // an exact comparison with "-i" fails.
    const char* argv[] = {"zorbex", "-i", "now"};
    EXPECT_EQ(ArgumentText(1, argv), "");
    EXPECT_EQ(ArgumentText(2, argv), "-i");
    EXPECT_EQ(ArgumentText(3, argv), "-i now");
}

class InstallerTest : public ::testing::Test {
protected:
    // Leaves the terminal and the package's unit folder at their defaults. Tests about either of
    // them call RunInstallerAction themselves with the longer argument list.
    int run(CommandLineAction action, ServiceUnitKind kind = ServiceUnitKind::Portable) {
        return RunInstallerAction(action, {units_.path(), "/opt/plandrel/zorbex", &manager_, &log_, kind});
    }
    // What the command printed to the terminal so far.
    std::string terminalText() {
        // Writing leaves the position at the end, so ftell gives the number of bytes printed.
        // After reading, the seek back to the end makes the next output append, and C requires
        // such a repositioning between a read and a write on the same stream. The text therefore
        // grows over a test: after two commands it holds the output of both.
        std::fflush(terminal_);
        std::string text(static_cast<std::size_t>(std::ftell(terminal_)), '\0');
        std::rewind(terminal_);
        text.resize(std::fread(text.data(), 1, text.size(), terminal_));
        std::fseek(terminal_, 0, SEEK_END);
        return text;
    }
    // Closing a tmpfile stream also deletes its file. The destructor body runs before the members
    // are destroyed.
    ~InstallerTest() override { std::fclose(terminal_); }

    TempDir units_;
    RecordingManager manager_;
    RecordingEventLog log_;
    std::FILE* terminal_ = std::tmpfile();
};

TEST_F(InstallerTest, InstallWritesTheUnitReloadsEnablesAndLogs105) {
    // The reload has to come before the enable, since systemd learns of the new file through it;
    // the exact list below also rules out extra calls.
    EXPECT_EQ(run(CommandLineAction::Install), 0);
    EXPECT_EQ(ReadFile(units_ / "zorbex.service"), ServiceUnitText("/opt/plandrel/zorbex"));
    EXPECT_EQ(manager_.calls, (std::vector<std::string>{"reload", "enable zorbex.service"}));
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{4, 110, "Brisel plandrel wurde erfolgreich installiert"}}));
}

// Else `zorbex -i` on a packaged machine would shadow the package's unit with one that has
// systemd make none of the service's folders: after the next boot there is no /run/plandrel,
// so no control socket.
TEST_F(InstallerTest, ADistributionBuildInstallsThePackagesUnit) {
    EXPECT_EQ(run(CommandLineAction::Install, ServiceUnitKind::Package), 0);
    EXPECT_EQ(ReadFile(units_ / "zorbex.service"), ServiceUnitText("/opt/plandrel/zorbex", ServiceUnitKind::Package));
}

// On a machine where the package installed the unit, its program neither shadows that
// unit with a copy in /etc nor disables it; a portable build there does as it always did.
TEST_F(InstallerTest, ThePackagesProgramLeavesThePackagesUnitAlone) {
    // A second folder plays the place where packages put their units, so that a copy wrongly
    // written to units_ can be told apart from the package's own file.
    TempDir packageUnits;
    packageUnits.write("zorbex.service", ServiceUnitText("/opt/plandrel/zorbex", ServiceUnitKind::Package));
    const std::string unitFile = (packageUnits / "zorbex.service").string();
    const auto runWithPackage = [&](CommandLineAction action) {
        return RunInstallerAction(action, {units_.path(), "/opt/plandrel/zorbex", &manager_, &log_,
                                           ServiceUnitKind::Package, terminal_, packageUnits.path()});
    };
    const std::string installed = "Die Unit " + unitFile + " hat das Paket plandrel installiert; zorbex -i ändert nichts.";
    // Finding the package's unit counts as success for install, with exit code 0, whereas the
    // uninstall below is refused with 1.
    EXPECT_EQ(runWithPackage(CommandLineAction::Install), 0);
    EXPECT_EQ(terminalText(), installed + "\n");
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{4, 110, installed}}));

    // The log is emptied here but the terminal is not, which is why the later terminal check
    // expects both lines and the log check just the second.
    log_.entries.clear();
    const std::string refused = "Die Unit " + unitFile +
                                " gehört zum Paket plandrel; zorbex -u entfernt sie nicht. Den Dienst entfernt „apt remove plandrel“.";
    EXPECT_EQ(runWithPackage(CommandLineAction::Uninstall), 1);
    EXPECT_EQ(terminalText(), installed + "\n" + refused + "\n");
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{1, 110, refused}}));
    // The calls were not cleared in between, so this covers the install and the uninstall
    // together.
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(units_.path()));
    EXPECT_TRUE(std::filesystem::exists(unitFile));

    // Without the package's unit, its program installs as before.
    std::filesystem::remove(unitFile);
    // Same arguments as before, different result: the presence of the unit file decides, not the
    // package kind alone.
    EXPECT_EQ(runWithPackage(CommandLineAction::Install), 0);
    EXPECT_TRUE(std::filesystem::exists(units_ / "zorbex.service"));
}

TEST_F(InstallerTest, RefusedInstallLogs106) {
    // Every call is refused, so the run already fails at the reload.
    manager_.answer = false;
    EXPECT_EQ(run(CommandLineAction::Install), 1);
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{1, 110, "Brisel plandrel konnte nicht installiert werden"}}));
}

// A unit systemd did not take must not be picked up later, e.g. at the next boot.
TEST_F(InstallerTest, FailedReloadOrEnableLeavesNoUnitFile) {
    // A refused reload ends the run after one call. When the enable is refused, systemd has
    // already loaded the unit, so a second reload follows to make it forget the file that was
    // removed.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"reload", {"reload"}},
        {"enable zorbex.service", {"reload", "enable zorbex.service", "reload"}},
    };
    for (const auto& [refused, calls] : cases) {
        // Both rounds share one manager; without clearing, the second list would start with the
        // first round's reload.
        manager_.calls.clear();
        manager_.refuses = refused;
        EXPECT_EQ(run(CommandLineAction::Install), 1) << refused;
        EXPECT_EQ(manager_.calls, calls) << refused;
        EXPECT_TRUE(std::filesystem::is_empty(units_.path())) << refused;
    }
}

// Today's danger was a line break: the rest of the path became a directive of its own.
TEST_F(InstallerTest, HostilePathsAreRefusedBeforeAnythingIsWritten) {
    // The explicit length 15 keeps the zero byte inside the string: 6 characters before it, the
    // byte itself, 8 after it. Without the length the string would end at "/opt/x". The bytes c0
    // af are an overlong UTF-8 form of '/', which a strict decoder rejects.
    const std::string hostile[] = {
        "/opt/x\nExecStartPre=/tmp/evil/zorbex",
        "/opt/x\rUser=root/zorbex",
        std::string("/opt/x\0y/zorbex", 15),
        "/opt/tab\there/zorbex",
        "/opt/del\x7f/zorbex",
        "/opt/bad\xff\xfeutf8/zorbex",
        "/opt/overlong\xc0\xafslash/zorbex",
        "relative/zorbex",
    };
    for (const auto& path : hostile) {
        log_.entries.clear();
        // The terminal keeps the output of earlier paths, so its length is remembered and the
        // check below looks at what this round added.
        const std::size_t printedBefore = terminalText().size();
        EXPECT_EQ(RunInstallerAction(CommandLineAction::Install,
                                     {units_.path(), path, &manager_, &log_, ServiceUnitKind::Portable, terminal_}),
                  1)
            << path;
        EXPECT_TRUE(manager_.calls.empty()) << path;
        EXPECT_TRUE(std::filesystem::is_empty(units_.path())) << path;
        // Stops the test here if the count is wrong, because the next lines index both entries.
        ASSERT_EQ(log_.entries.size(), 2u) << path << " " << (log_.entries.empty() ? "" : log_.entries[0].text);
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // the prefix.
        EXPECT_EQ(log_.entries[0].text.rfind("Der Programmpfad \"", 0), 0u) << log_.entries[0].text;
        EXPECT_EQ(log_.entries[0].text.find_first_of("\n\r"), std::string::npos);
        EXPECT_EQ(log_.entries[1].text, "Brisel plandrel konnte nicht installiert werden");
        // Whoever typed the command reads the same two lines.
        EXPECT_EQ(terminalText().substr(printedBefore), log_.entries[0].text + "\n" + log_.entries[1].text + "\n");
    }
    // What systemd can quote is still taken: blanks, quotes, umlauts, '%' and '$'.
    EXPECT_EQ(RunInstallerAction(CommandLineAction::Install,
                                 {units_.path(), "/opt/Bürö \"x\" 100%$/zorbex", &manager_, &log_}),
              0);
}

TEST_F(InstallerTest, UnwritableUnitFolderLogs106WithoutAskingSystemd) {
    TempDir other;
    // The parent exists but this folder does not, and the installer is expected to fail rather
    // than create it. The program path is absolute, so it is not turned down for being relative.
    const auto missing = other / "no-such-folder";
    EXPECT_EQ(RunInstallerAction(CommandLineAction::Install, {missing, "/x/zorbex", &manager_, &log_}), 1);
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_EQ(log_.entries.at(0).text, "Brisel plandrel konnte nicht installiert werden");
}

TEST_F(InstallerTest, UninstallStopsDisablesRemovesUnitAndDropInReloadsAndLogs107) {
    // A real install provides the unit, and the drop-in is added by hand as an administrator would
    // do it. Calls and entries are cleared afterwards so that the checks see the uninstall alone.
    run(CommandLineAction::Install);
    std::filesystem::create_directory(units_ / "zorbex.service.d");
    units_.write("zorbex.service.d/account.conf", "[Service]\nUser=backup\n");
    manager_.calls.clear();
    log_.entries.clear();
    EXPECT_EQ(run(CommandLineAction::Uninstall), 0);
    EXPECT_FALSE(std::filesystem::exists(units_ / "zorbex.service"));
    EXPECT_FALSE(std::filesystem::exists(units_ / "zorbex.service.d"));
    // The reload comes last, since systemd keeps the units it has loaded until it is told to read
    // the folders again.
    EXPECT_EQ(manager_.calls,
              (std::vector<std::string>{"stop zorbex.service", "disable zorbex.service", "reload"}));
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{4, 110, "Brisel plandrel wurde erfolgreich deinstalliert"}}));
}

TEST_F(InstallerTest, UninstallWithoutUnitLogs108) {
    EXPECT_EQ(run(CommandLineAction::Uninstall), 1);
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{1, 110, "Brisel plandrel konnte nicht deinstalliert werden"}}));
}

TEST_F(InstallerTest, InvalidOptionLogs109AndTouchesNothing) {
    // Exit code 2 sets a mistyped option apart from a failed action, which returns 1.
    EXPECT_EQ(run(CommandLineAction::Invalid), 2);
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(units_.path()));
    EXPECT_EQ(log_.entries, (std::vector<EventEntry>{{2, 110, "Brisel plandrelUngültige Kommandozeilenoption"}}));
}

TEST(StartError, IsOneErrorEntryWithTheSystemsNumberAndText) {
    RecordingEventLog log;
    // The wording of what() is left to the library, so the expected entry takes it from this
    // object. The number 13 is EACCES on Linux; an exception without an error code is reported
    // with 0.
    const std::filesystem::filesystem_error denied("cannot read", std::filesystem::path("/opt/plandrel"),
                                                   std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(ReportStartError(log, denied), 1);
    EXPECT_EQ(ReportStartError(log, std::runtime_error("kaputt")), 1);
    EXPECT_EQ(log.entries, (std::vector<EventEntry>{{1, 110, "[13] " + std::string(denied.what())},
                                                    {1, 110, "[0] kaputt"}}));
}

}  // namespace
}  // namespace plandrel
