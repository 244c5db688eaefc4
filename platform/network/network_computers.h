#pragma once
// The computers an administrator can pick as the target of a remote reboot or shutdown:
// those that announce themselves on the local network (mDNS through Avahi) plus the host
// names of /etc/hosts.

#include <QString>
#include <QStringList>

namespace plandrel {

struct ComputerListing {
    // How the network discovery went; the dialog words it for the user.
    enum class Discovery { Answered, NotInstalled, NoAnswer, Failed };

    QStringList names;  // bare computer names, sorted, without duplicates
    Discovery discovery = Discovery::Answered;
    QString discoveryDetail;  // the program (NotInstalled) or the first line of its error (Failed)
};

class NetworkComputerSource {
public:
    virtual ~NetworkComputerSource() = default;
    virtual ComputerListing listComputers() = 0;
};

// Host names from a hosts file: every name of every line, except comments, localhost
// names and the IPv6 specials. Pure, so tests feed it text.
QStringList HostNamesFromHostsFile(const QString& hostsText);

// Host names from the parseable output of `avahi-browse -a -r -t -p`: the host name field
// of every resolved ("=") line, with the ".local" suffix removed.
QStringList HostNamesFromAvahiBrowse(const QString& parseableOutput);

// The real source: avahi-browse (bounded to a few seconds) and /etc/hosts.
class LocalNetworkComputerSource : public NetworkComputerSource {
public:
    explicit LocalNetworkComputerSource(QString hostsFile = QStringLiteral("/etc/hosts"),
                                        QString avahiBrowse = QStringLiteral("avahi-browse"),
                                        int discoveryTimeoutMs = 5000);
    ComputerListing listComputers() override;

private:
    QString hostsFile_;
    QString avahiBrowse_;
    int discoveryTimeoutMs_;
};

}  // namespace plandrel
