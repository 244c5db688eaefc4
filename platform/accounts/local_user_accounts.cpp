/*
 * Walks the passwd database and keeps the names that pass a test on user id and login shell. The C
 * library holds the position of the walk for the whole process, so two walks must not overlap.
 */
#include "platform/accounts/local_user_accounts.h"

#include <pwd.h>

#include <algorithm>
#include <string_view>

namespace plandrel {

namespace {

// The ordinary user id range of Debian's login.defs; accounts outside it belong to
// the system and its daemons.
constexpr uid_t kFirstPersonUid = 1000;
constexpr uid_t kLastPersonUid = 60000;

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool IsPersonOrRoot(const UserAccountEntry& entry) {
    if (entry.uid == 0) return true;
    if (entry.uid < kFirstPersonUid || entry.uid > kLastPersonUid) return false;
    // The slash ties the match to the whole file name, as in "/usr/sbin/nologin"; an empty shell
    // passes.
    return !EndsWith(entry.shell, "/nologin") && !EndsWith(entry.shell, "/false");
}

std::vector<std::string> ListLocalUserAccounts() {
    std::vector<std::string> names;
    setpwent();
    while (const passwd* entry = getpwent()) {
        // The strings are copied now because the next getpwent may overwrite the entry.
        const UserAccountEntry account{entry->pw_name, entry->pw_uid, entry->pw_shell ? entry->pw_shell : ""};
        if (IsPersonOrRoot(account)) names.push_back(account.name);
    }
    endpwent();
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string AccountLine(const std::string& host, const std::string& user) { return host + "\\" + user; }

}  // namespace plandrel
