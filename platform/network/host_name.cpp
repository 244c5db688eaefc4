/*
 * Collects the names this computer goes by, from the system and on request from the resolver.
 */
#include "platform/network/host_name.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace plandrel {

std::string HostName() {
    // The zero fill and the byte held back keep the name terminated even if gethostname cuts it
    // short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::vector<std::string> LocalHostNames(bool withCanonicalName) {
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    const std::string host = HostName();
    add(host);
    // Without a dot this is the whole name again, and add drops the repeat.
    add(host.substr(0, host.find('.')));

    if (!withCanonicalName) return names;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (!host.empty() && ::getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0) {
        // getaddrinfo sets the canonical name in the first entry only, so the list isn't walked.
        if (result && result->ai_canonname) add(result->ai_canonname);
        ::freeaddrinfo(result);
    }
    return names;
}

}  // namespace plandrel
