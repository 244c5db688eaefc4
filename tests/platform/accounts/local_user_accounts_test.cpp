// The account picker's list: root and people, not daemons.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/accounts/local_user_accounts.h"

namespace plandrel {
namespace {

TEST(LocalUserAccounts, RootAndPeopleOnly) {
    struct Case {
        UserAccountEntry entry;
        bool listed;
    };
    for (const Case& c : {Case{{"root", 0, "/bin/bash"}, true}, Case{{"alice", 1000, "/bin/bash"}, true},
                          Case{{"bob", 60000, "/usr/bin/zsh"}, true}, Case{{"www-data", 33, "/usr/sbin/nologin"}, false},
                          Case{{"systemd-network", 998, "/usr/sbin/nologin"}, false},
                          Case{{"nobody", 65534, "/usr/sbin/nologin"}, false},
                          Case{{"locked", 1001, "/usr/sbin/nologin"}, false},
                          Case{{"disabled", 1002, "/bin/false"}, false}}) {
        EXPECT_EQ(IsPersonOrRoot(c.entry), c.listed) << c.entry.name;
    }
}

TEST(LocalUserAccounts, ThePasswdDatabaseOfThisMachineListsRoot) {
    const std::vector<std::string> names = ListLocalUserAccounts();
    EXPECT_NE(std::find(names.begin(), names.end(), "root"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "daemon"), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(AccountLine("planhost", "alice"), "planhost\\alice");
}

}  // namespace
}  // namespace plandrel
