/*
 * Answers whether the machine is connected, first from Qt's network information and, when that has
 * no backend or no opinion, from the kernel's route tables. The tables are read as text and handed
 * to HasDefaultRoute, which does no input of its own and can be run on any text of the same
 * layout. Either address family is enough for a yes.
 */
#include "platform/network/internet_connection.h"

#include <QFile>
#include <QNetworkInformation>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace plandrel {

namespace {

constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> fields;
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

// The tables write hex without "0x", as from_chars expects. Text that is no number gives 0, which
// lacks the up flag, so such a route doesn't count.
unsigned HexNumber(const std::string& text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

bool UsableDefault(const std::string& device, unsigned flags) {
    return device != "lo" && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...
bool HasIpv4Default(std::string_view table) {
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        const auto f = Fields(line);
        // The size check guards the indexes. Destination and mask must both be zero, as a zero
        // destination with a longer mask is no default route. The heading line fails on its second
        // field.
        if (f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000" && UsableDefault(f[0], HexNumber(f[3])))
            return true;
    }
    return false;
}

// dest prefix src prefix nexthop metric refcnt use flags device
bool HasIpv6Default(std::string_view table) {
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        const auto f = Fields(line);
        // A default route is 32 zero digits with prefix length "00". Flags of "00200200" contain
        // the reject bit 0x0200, so that entry is passed over.
        if (f.size() >= 10 && f[0] == std::string(32, '0') && f[1] == "00" && UsableDefault(f[9], HexNumber(f[8])))
            return true;
    }
    return false;
}

std::string ReadProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    // A table that can't be opened reads as empty and so holds no route; a system without IPv6 is
    // then judged by IPv4 alone.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace

bool HasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table) {
    return HasIpv4Default(ipv4Table) || HasIpv6Default(ipv6Table);
}

bool IsInternetConnected() {
    // instance() is null until a backend has been loaded, so loading is tried only then. Once
    // either side is true, the pointer used below is set.
    if (QNetworkInformation::instance() || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        switch (QNetworkInformation::instance()->reachability()) {
            case QNetworkInformation::Reachability::Disconnected:
                return false;
            // Reaching just the local network already counts as connected.
            case QNetworkInformation::Reachability::Local:
            case QNetworkInformation::Reachability::Site:
            case QNetworkInformation::Reachability::Online:
                return true;
            case QNetworkInformation::Reachability::Unknown:
                break;
        }
    }
    return HasDefaultRoute(ReadProcFile("/proc/net/route"), ReadProcFile("/proc/net/ipv6_route"));
}

}  // namespace plandrel
