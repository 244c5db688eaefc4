#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace plandrel {

struct UserAccountEntry {
    std::string name;
    uid_t uid = 0;
    std::string shell;
};

// Accounts the service may sensibly run under: root and the people who log in here
// (login.defs' ordinary user id range), not the system's daemon accounts or nobody.
bool IsPersonOrRoot(const UserAccountEntry& entry);

// The passwd database (files, and directory services through NSS), filtered by
// IsPersonOrRoot, sorted by name, each name once.
std::vector<std::string> ListLocalUserAccounts();

// "host\user" lines as the account window's picker returns them.
std::string AccountLine(const std::string& host, const std::string& user);

}  // namespace plandrel
