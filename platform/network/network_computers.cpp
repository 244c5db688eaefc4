/*
 * Gathers computer names from the hosts file and from a run of avahi-browse, and merges them into
 * one sorted list. The two parsers turn text into names and drop those that mean the machine
 * itself; listComputers supplies the text. A failed discovery is noted in the listing, while the
 * names from the hosts file are still returned. The call blocks until the program has ended or its
 * time is up.
 */
#include "platform/network/network_computers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace plandrel {
namespace {

bool IsLocalOnlyName(const QString& name) {
    const QString lower = name.toLower();
    return lower == QLatin1String("localhost") || lower.startsWith(QLatin1String("localhost.")) ||
           lower.startsWith(QLatin1String("ip6-")) || lower == QLatin1String("localhost6");
}

// Names are compared without regard to case and the first spelling stays: "NAS", "nas" gives
// "NAS". As listComputers adds the hosts file first, its spelling wins over the announced one.
QStringList SortedUnique(const QStringList& names) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString key = name.toLower();
        if (name.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        result.append(name);
    }
    result.sort(Qt::CaseInsensitive);
    return result;
}

}  // namespace

QStringList HostNamesFromHostsFile(const QString& hostsText) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList names;
    for (QString line : hostsText.split(QLatin1Char('\n'))) {
        // Section 0 is everything before the first '#', or the whole line when there is none.
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        // Field 0 is the address, so names start at 1. A line with an address alone adds nothing.
        for (qsizetype i = 1; i < fields.size(); ++i) {
            if (!IsLocalOnlyName(fields[i])) names.append(fields[i]);
        }
    }
    return SortedUnique(names);
}

QStringList HostNamesFromAvahiBrowse(const QString& parseableOutput) {
    QStringList names;
    for (const QString& line : parseableOutput.split(QLatin1Char('\n'))) {
        // avahi-browse also prints lines for services merely seen; only those starting with "="
        // are resolved and carry a host name.
        if (!line.startsWith(QLatin1String("=;"))) continue;
        // =;interface;protocol;service name;type;domain;host name;address;port;txt
        const QStringList fields = line.split(QLatin1Char(';'));
        // The host name is field 6, so a shorter line is skipped before the index is used.
        if (fields.size() < 7) continue;
        QString host = fields[6];
        if (host.endsWith(QLatin1String(".local"))) host.chop(6);
        if (!IsLocalOnlyName(host)) names.append(host);
    }
    return SortedUnique(names);
}

LocalNetworkComputerSource::LocalNetworkComputerSource(QString hostsFile, QString avahiBrowse,
                                                       int discoveryTimeoutMs)
    : hostsFile_(std::move(hostsFile)),
      avahiBrowse_(std::move(avahiBrowse)),
      discoveryTimeoutMs_(discoveryTimeoutMs) {}

ComputerListing LocalNetworkComputerSource::listComputers() {
    ComputerListing listing;
    QStringList names;

    QFile hosts(hostsFile_);
    if (hosts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        names += HostNamesFromHostsFile(QString::fromUtf8(hosts.readAll()));
    }

    QProcess browse;
    // --terminate makes the program exit after listing what it found; without it the run would go
    // on until the timeout.
    browse.start(avahiBrowse_, {QStringLiteral("--all"), QStringLiteral("--resolve"),
                                QStringLiteral("--terminate"), QStringLiteral("--parsable")});
    // Any failure to start ends up here, not just a missing program.
    if (!browse.waitForStarted(discoveryTimeoutMs_)) {
        listing.discovery = ComputerListing::Discovery::NotInstalled;
        listing.discoveryDetail = avahiBrowse_;
    } else if (!browse.waitForFinished(discoveryTimeoutMs_)) {
        // The process is killed and given up to a second to end before the QProcess goes out of
        // scope. The timeout applies to starting and finishing separately, so with 5000 ms the
        // waits can add up to about 11 seconds.
        browse.kill();
        browse.waitForFinished(1000);
        listing.discovery = ComputerListing::Discovery::NoAnswer;
    } else if (browse.exitStatus() != QProcess::NormalExit || browse.exitCode() != 0) {
        listing.discovery = ComputerListing::Discovery::Failed;
        listing.discoveryDetail = QString::fromUtf8(browse.readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
    } else {
        names += HostNamesFromAvahiBrowse(QString::fromUtf8(browse.readAllStandardOutput()));
    }

    // Each list is already free of repeats, but a computer can stand in both, so the joined list
    // is sorted and thinned once more.
    listing.names = SortedUnique(names);
    return listing;
}

}  // namespace plandrel
