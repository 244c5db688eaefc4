/*
 * Sorts an account text into a kind: the host part is split off and compared with this machine,
 * then the name is checked in a fixed order. The lookup of users is passed in as a function, so
 * the sorting itself does not depend on the machine's user database.
 */
#include "platform/systemd/service_account_name.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

namespace plandrel {

namespace {

// The unsigned parameters matter because tolower is undefined for negative values, which non-ASCII
// bytes can have as plain char. Texts of different length compare unequal.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// The name lands in a unit file line; systemd would expand '%' specifiers and a
// line break would start a new directive.
bool FitsUnitFile(std::string_view user) {
    return std::none_of(user.begin(), user.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7f || c == '%' || c == '\\' || c == '"' || c == '\'';
    });
}

}  // namespace

ServiceAccount ResolveServiceAccount(std::string_view account, std::string_view localHost,
                                     const UserExistsFunction& userExists) {
    std::string_view user = account;
    // With the local host "pc1", the texts "PC1\anna", ".\anna" and "\anna" all mean the local
    // anna, while "pc2\anna" is foreign.
    const auto backslash = account.rfind('\\');
    bool foreign = false;
    if (backslash != std::string_view::npos) {
        const std::string_view host = account.substr(0, backslash);
        user = account.substr(backslash + 1);
        foreign = !(host.empty() || host == "." || EqualIgnoringCase(host, localHost));
    }

    // Tested before the user lookup, so the built-in account wins over a local user of that name;
    // "pc2\localsystem" stays foreign.
    if (!foreign && EqualIgnoringCase(user, "localsystem")) return {ServiceAccount::Kind::LocalSystem, {}};
    // UnknownUser is the starting value, which an empty name keeps without a lookup.
    ServiceAccount result{ServiceAccount::Kind::UnknownUser, std::string(user)};
    if (foreign)
        result.kind = ServiceAccount::Kind::ForeignHost;
    else if (!user.empty() && !FitsUnitFile(user))
        result.kind = ServiceAccount::Kind::UnusableName;
    else if (!user.empty() && userExists(result.user))
        result.kind = ServiceAccount::Kind::LocalUser;
    return result;
}

bool UserExistsOnThisMachine(const std::string& user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing user also returns 0 and shows only in the null pointer; a failed lookup counts as
    // no such user.
    return getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so even a cut-off name is terminated. After a failure the empty
    // name matches no written host, leaving just "." and an empty host as local.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace plandrel
