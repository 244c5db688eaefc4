#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/ssh/ssh_remote_command.h"
#include "service/power/remote_shutdown.h"
#include "service/power/remote_shutdown_command.h"

namespace plandrel {
namespace {

TEST(RemoteShutdownCommand, NoticeIsRoundedUpToWholeMinutes) {
    const std::pair<int, int> cases[] = {{60, 1}, {61, 2}, {1, 1}, {0, 0}, {-5, 0}, {120, 2}, {3599, 60}};
    for (const auto& [seconds, minutes] : cases) EXPECT_EQ(NoticeMinutes(seconds), minutes) << seconds;
    EXPECT_EQ(RemoteShutdownCommand(true, 60, "it's"), "shutdown -r +1 'it'\\''s'");
    EXPECT_EQ(RemoteShutdownCommand(false, 0, ""), "shutdown -h +0");
}

TEST(RemoteShutdownTarget, LocalNamesMatchWithoutRegardToCase) {
    const std::vector<std::string> local = {"Werk-PC", "werk-pc.example.org"};
    EXPECT_TRUE(IsLocalComputer("WERK-PC", local));
    EXPECT_TRUE(IsLocalComputer("werk-pc", local));
    EXPECT_TRUE(IsLocalComputer("Werk-PC.Example.Org", local));
    EXPECT_FALSE(IsLocalComputer("werk-pc2", local));
    EXPECT_FALSE(IsLocalComputer("", local));
    EXPECT_EQ(GetLocalComputerName().find('.'), std::string::npos);
    // An ordinary target name asks no name service, and the short name always counts.
    EXPECT_TRUE(IsLocalComputer(GetLocalComputerName(), LocalNamesFor(GetLocalComputerName())));
    EXPECT_FALSE(IsLocalComputer("127.0.0.1", LocalNamesFor("127.0.0.1")));
}

TEST(SshTransport, ArgumentsEndOptionsBeforeTheHost) {
    SshSettings settings;
    settings.extraOptions = {"-F", "/etc/plandrel/ssh_config"};
    const auto args = SshArguments(settings, "-oProxyCommand=x", "shutdown -r +1");
    const std::vector<std::string> expected = {"ssh", "-n", "-T", "-o", "BatchMode=yes", "-o", "ConnectTimeout=10",
                                               "-F", "/etc/plandrel/ssh_config", "--", "-oProxyCommand=x",
                                               "shutdown -r +1"};
    EXPECT_EQ(args, expected);
}

TEST(SshTransport, SettingsFileNamesProgramAndOptions) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    EXPECT_EQ(LoadSshSettings(folder).program, "ssh");
    std::ofstream(folder / "ssh_transport.conf") << "# test transport\nprogram=/usr/bin/ssh\n\noption=-F\n"
                                                    "option=/tmp/x y/ssh_config\r\nnonsense\n";
    const SshSettings settings = LoadSshSettings(folder);
    EXPECT_EQ(settings.program, "/usr/bin/ssh");
    EXPECT_EQ(settings.extraOptions, (std::vector<std::string>{"-F", "/tmp/x y/ssh_config"}));
}

}  // namespace
}  // namespace plandrel
