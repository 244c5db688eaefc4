/*
 * Checks the command line built for ssh and the settings file that can change its program and
 * options.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "platform/ssh/ssh_remote_command.h"

namespace plandrel {
namespace {

TEST(SshTransport, ArgumentsEndOptionsBeforeTheHost) {
    SshSettings settings;
    settings.extraOptions = {"-F", "/etc/plandrel/ssh_config"};
    // The host looks like an option here. Placed after the double dash, ssh takes it as a host
    // name; the remote command stays one argument.
    const auto args = SshArguments(settings, "-oProxyCommand=x", "shutdown -r +1");
    const std::vector<std::string> expected = {"ssh", "-n", "-T", "-o", "BatchMode=yes", "-o", "ConnectTimeout=10",
                                               "-F", "/etc/plandrel/ssh_config", "--", "-oProxyCommand=x",
                                               "shutdown -r +1"};
    EXPECT_EQ(args, expected);
}

TEST(SshTransport, SettingsFileNamesProgramAndOptions) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // Asked before the file exists, to see the default.
    EXPECT_EQ(LoadSshSettings(folder).program, "ssh");
    // The space inside the path stays, the carriage return goes, and lines without a known key are
    // skipped.
    std::ofstream(folder / "ssh_transport.conf") << "# test transport\nprogram=/usr/bin/ssh\n\noption=-F\n"
                                                    "option=/tmp/x y/ssh_config\r\nnonsense\n";
    const SshSettings settings = LoadSshSettings(folder);
    EXPECT_EQ(settings.program, "/usr/bin/ssh");
    EXPECT_EQ(settings.extraOptions, (std::vector<std::string>{"-F", "/tmp/x y/ssh_config"}));
}

}  // namespace
}  // namespace plandrel
