#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "platform/systemd/service_unit.h"
#include "platform/systemd/unit_command_line.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace plandrel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// systemd's checker, run on a unit file; its complaints (it only warns, on stderr, about
// unknown keys), empty when it has none.
std::string SystemdVerify(const std::filesystem::path& unit, const std::filesystem::path& errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string unitPath = unit.string();
    // The man pages the package's unit names come with the package, not with this machine.
    char* argv[] = {const_cast<char*>("systemd-analyze"), const_cast<char*>("verify"), const_cast<char*>("--man=no"),
                    unitPath.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "systemd-analyze", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "systemd-analyze could not be started";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "systemd-analyze was lost";
    const std::string complaints = ReadFile(errors);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && complaints.empty()) return "failed without a word";
    return complaints;
}

// systemd's own checker must find nothing to say about the unit, for both units (the one
// `zorbex -i` writes and the one the package ships) and for program folders whose names
// systemd would otherwise read as quoting, escapes, variables or specifiers.
TEST(ServiceUnitText, PassesSystemdAnalyzeVerifyWhateverTheFolderIsCalled) {
    for (const char* folder : {"plandrel", "mit Leerzeichen", "\"zitiert\"", "back\\slash", "preis$x", "100%", "a'b"}) {
        for (const ServiceUnitKind kind : {ServiceUnitKind::Portable, ServiceUnitKind::Package}) {
            SCOPED_TRACE(std::string(folder) + (kind == ServiceUnitKind::Package ? " package" : " portable"));
            TempDir dir;
            TempDir base;
            std::filesystem::create_directory(base / folder);
            const auto program = base.write(std::string(folder) + "/zorbex", "#!/bin/sh\n");
            std::filesystem::permissions(program, std::filesystem::perms(0755));
            const auto unit = dir.write("zorbex.service", ServiceUnitText(program, kind));
            EXPECT_EQ(SystemdVerify(unit, dir / "stderr"), "");
            const auto text = ReadFile(unit);
            for (const char* line : {"Description=Brisel plandrel\n", "Type=notify\n", "Restart=on-failure\n",
                                     "ExecReload=/bin/kill -HUP $MAINPID\n", "UMask=0027\n", "KillMode=process\n",
                                     "WantedBy=multi-user.target\n",
                                     // Neither a broken task list (78) nor a second service on the
                                     // same settings (79) is restarted; the open-file limit leaves
                                     // room for many control callers and task pipes.
                                     "RestartPreventExitStatus=78 79\n", "LimitNOFILE=65536\n"})
                EXPECT_NE(text.find(line), std::string::npos) << line;
            // The reload checks the settings first; a refused file never reaches the service.
            EXPECT_NE(text.find("ExecReload=" + UnitCommandLine(program, {"--check"}) +
                                "\nExecReload=/bin/kill -HUP $MAINPID\n"),
                      std::string::npos)
                << text;
            // Only the package waits for a config.xml; a portable start without one logs why
            // and ends with 78.
            EXPECT_EQ(text.find("ConditionPathExists=") != std::string::npos, kind == ServiceUnitKind::Package) << text;
        }
    }
}

// What systemd makes of the line: '%' is a specifier everywhere, '$' a variable only in
// arguments, and a program name with a quote or a backslash is refused, so sh hands over to it.
TEST(ServiceUnitText, QuotesPathsSoSystemdTakesThemLiterally) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/plandrel/zorbex", "ExecStart=\"/opt/plandrel/zorbex\"\n"},
        {"/opt/my dir 100%$x/zorbex", "ExecStart=\"/opt/my dir 100%%$x/zorbex\"\n"},
        {"/opt/my \"odd\" 100%$dir/zorbex",
         "ExecStart=/bin/sh -c \"exec \\\"$$0\\\" \\\"$$@\\\"\" \"/opt/my \\\"odd\\\" 100%%$$dir/zorbex\"\n"},
        {"/opt/back\\slash/zorbex",
         "ExecStart=/bin/sh -c \"exec \\\"$$0\\\" \\\"$$@\\\"\" \"/opt/back\\\\slash/zorbex\"\n"},
    };
    for (const auto& [path, line] : cases) {
        const auto text = ServiceUnitText(path);
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace plandrel
