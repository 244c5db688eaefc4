#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "platform/systemd/service_unit.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace plandrel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// systemd's own checker must find nothing to say about the unit (it only warns, on
// stderr, about unknown keys). Both units: the one `zorbex -i` writes and the one the
// package ships.
TEST(ServiceUnitText, PassesSystemdAnalyzeVerify) {
    for (const ServiceUnitKind kind : {ServiceUnitKind::Portable, ServiceUnitKind::Package}) {
        SCOPED_TRACE(kind == ServiceUnitKind::Package ? "package" : "portable");
        TempDir dir;
        TempDir programDir;
        const auto program = programDir.write("zorbex", "#!/bin/sh\n");
        std::filesystem::permissions(program, std::filesystem::perms(0755));
        const auto unit = dir.write("zorbex.service", ServiceUnitText(program, kind));
        const auto errors = dir / "stderr";

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string unitPath = unit.string();
        // The man pages the package's unit names come with the package, not with this machine.
        char* argv[] = {const_cast<char*>("systemd-analyze"), const_cast<char*>("verify"), const_cast<char*>("--man=no"),
                        unitPath.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, "systemd-analyze", &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadFile(errors), "");
        const auto text = ReadFile(unit);
        for (const char* line : {"Description=Brisel plandrel\n", "Type=notify\n", "Restart=on-failure\n",
                                 "ExecReload=/bin/kill -HUP $MAINPID\n", "UMask=0027\n", "KillMode=process\n", "WantedBy=multi-user.target\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_NE(text.find("ExecStart=\"" + program.string() + "\"\n"), std::string::npos);
        // The reload checks the settings first; a refused file never reaches the service.
        EXPECT_NE(text.find("ExecReload=\"" + program.string() + "\" --check\nExecReload=/bin/kill -HUP $MAINPID\n"),
                  std::string::npos)
            << text;
        // Only the package waits for a config.xml; a portable start without one logs why
        // and ends with 78.
        EXPECT_EQ(text.find("ConditionPathExists=") != std::string::npos, kind == ServiceUnitKind::Package) << text;
    }
}

TEST(ServiceUnitText, QuotesPathsSoSystemdTakesThemLiterally) {
    const auto text = ServiceUnitText("/opt/my \"odd\" 100%$dir/zorbex");
    EXPECT_NE(text.find("ExecStart=\"/opt/my \\\"odd\\\" 100%%$$dir/zorbex\"\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace plandrel
