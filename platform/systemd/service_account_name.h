#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace plandrel {

// An account text as the account window and the user picker produce it: "user",
// "host\user" (the picker's form) or "localsystem" in any letter case for the
// built-in account, under which the service runs as root.
struct ServiceAccount {
    enum class Kind {
        LocalSystem,
        LocalUser,     // `user` exists in this machine's passwd database
        ForeignHost,   // "host\user" names another computer's account
        UnknownUser,   // no such account here (also an empty name)
        UnusableName,  // characters that a unit file cannot carry safely
    };
    Kind kind = Kind::UnknownUser;
    std::string user;  // the name without host, for every kind but LocalSystem
};

using UserExistsFunction = std::function<bool(const std::string& user)>;

ServiceAccount ResolveServiceAccount(std::string_view account, std::string_view localHost,
                                     const UserExistsFunction& userExists);

// getpwnam: the passwd database through NSS, so directory accounts count too.
bool UserExistsOnThisMachine(const std::string& user);
std::string LocalHostName();

}  // namespace plandrel
