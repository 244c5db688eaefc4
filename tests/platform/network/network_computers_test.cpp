/*
 * Checks how the names of computers nearby are gathered. Two parsers are tested on plain text, one
 * for the hosts file and one for the output of avahi-browse. LocalNetworkComputerSource is then
 * run with a small shell script as its browse program, and merges what that prints with a hosts
 * file. When discovery fails, the listing says how and still carries the names from the hosts
 * file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/network/network_computers.h"

using namespace plandrel;

TEST(HostsFile, TakesEveryNameButLocalOnesAndComments) {
    const QString hosts = QStringLiteral(
        "127.0.0.1\tlocalhost\n"
        "127.0.1.1\tbuero-pc.example.lan buero-pc\n"
        "::1     localhost ip6-localhost ip6-loopback\n"
        "ff02::1 ip6-allnodes\n"
        "# 10.0.0.9 old-server\n"
        "10.0.0.5  Lager  # the store room\n"
        "10.0.0.6  lager\n"
        "\n"
        "garbage-without-names\n");
    EXPECT_EQ(HostNamesFromHostsFile(hosts),
              (QStringList{QStringLiteral("buero-pc"), QStringLiteral("buero-pc.example.lan"),
                           QStringLiteral("Lager")}));
}

TEST(AvahiBrowse, TakesResolvedHostNamesWithoutLocalSuffix) {
    // Only rows starting with "=" are resolved and carry a host name, in their seventh field. The
    // printer answers over IPv4 and IPv6 but is listed once, and a row with too few fields is
    // passed over.
    const QString output = QStringLiteral(
        "+;eth0;IPv4;Drucker;_ipp._tcp;local\n"
        "=;eth0;IPv4;Drucker;_ipp._tcp;local;drucker.local;192.168.7.20;631;\"txtvers=1\"\n"
        "=;eth0;IPv6;Drucker;_ipp._tcp;local;drucker.local;fe80::1;631;\n"
        "=;eth0;IPv4;ws;_workstation._tcp;local;kasse-2.local;192.168.7.31;9;\n"
        "=;broken\n");
    EXPECT_EQ(HostNamesFromAvahiBrowse(output),
              (QStringList{QStringLiteral("drucker"), QStringLiteral("kasse-2")}));
}

namespace {

// A stand-in for avahi-browse: a real program that prints what the test wants.
QString WriteScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    // Linux will not execute a file that is still open for writing, so the script is closed before
    // its path is handed out.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The file object closes on return, so the text is on disk before the caller opens the path.
QString WriteHosts(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("hosts"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10.0.0.5 lager\n");
    return path;
}

}  // namespace

TEST(LocalNetworkComputerSource, MergesDiscoveryAndHostsFile) {
    QTemporaryDir dir;
    const QString browse = WriteScript(
        dir, QStringLiteral("browse"),
        "echo '=;eth0;IPv4;x;_ssh._tcp;local;werkstatt.local;192.168.7.40;22;'\n");
    LocalNetworkComputerSource source(WriteHosts(dir), browse, 3000);
    const ComputerListing listing = source.listComputers();
    EXPECT_EQ(listing.discovery, ComputerListing::Discovery::Answered);
    EXPECT_EQ(listing.names, (QStringList{QStringLiteral("lager"), QStringLiteral("werkstatt")}));
}

TEST(LocalNetworkComputerSource, ExplainsWhyDiscoveryIsUnavailable) {
    QTemporaryDir dir;
    using Discovery = ComputerListing::Discovery;
    // What the detail holds depends on the outcome: the program's path if it is not installed, its
    // error output without the line end if it failed, and nothing if it gave no answer.
    struct Case {
        const char* label;
        QString program;
        Discovery discovery;
        QString detail;
    };
    const QString missing = dir.filePath(QStringLiteral("no-such-program"));
    // In the last script, exec turns the shell itself into sleep. Ending the started process
    // therefore ends the sleep too, and no grandchild is left holding the output open.
    const Case cases[] = {
        {"not installed", missing, Discovery::NotInstalled, missing},
        {"daemon not running",
         WriteScript(dir, QStringLiteral("fails"), "echo 'Failed to create client object: Daemon not running' >&2\nexit 1\n"),
         Discovery::Failed, QStringLiteral("Failed to create client object: Daemon not running")},
        {"hangs", WriteScript(dir, QStringLiteral("hangs"), "exec sleep 30\n"), Discovery::NoAnswer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The limit of 500 runs out long before the 30 seconds of the hanging script.
        LocalNetworkComputerSource source(WriteHosts(dir), c.program, 500);
        const ComputerListing listing = source.listComputers();
        EXPECT_EQ(listing.discovery, c.discovery);
        EXPECT_EQ(listing.discoveryDetail, c.detail);
        EXPECT_EQ(listing.names, QStringList{QStringLiteral("lager")});
    }
}
