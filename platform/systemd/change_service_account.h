#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/accounts/service_folder_access.h"

#include "platform/systemd/service_account_name.h"
#include "platform/systemd/systemd_service_manager.h"

namespace plandrel {

// Where an account change stopped. The steps follow the order of the change: reach
// systemd, lock the unit directory, find the unit, write the drop-in and reload.
enum class AccountChangeStep {
    NotStarted,     // the change has not run: never a success
    Done,
    ReachManager,   // systemd does not answer
    LockDatabase,   // the unit directory cannot be locked
    OpenService,    // no such unit
    ChangeConfig,   // account refused, drop-in not written, or reload refused
};

struct AccountChangeResult {
    AccountChangeStep failedStep = AccountChangeStep::NotStarted;
    // The system's or systemd's reason; empty when the account itself was refused.
    std::string errorText;
    // The account as understood; kind says why an account was refused.
    ServiceAccount account;

    bool ok() const { return failedStep == AccountChangeStep::Done; }
};

struct AccountChangeSetting {
    std::filesystem::path unitDirectory = "/etc/systemd/system";
    std::string localHost = LocalHostName();
    UserExistsFunction userExists = UserExistsOnThisMachine;
    // The service's folders that a named account must be able to use; nothing: not checked.
    std::optional<ServiceFolders> folders;
    // The group through which access to them is given.
    std::string serviceGroup = kServiceGroupName;
    // Only root can give an account access to the folders.
    bool runsAsRoot = ::geteuid() == 0;
};

// Makes `unit` run under `account` from its next start on. No password: systemd starts
// a service under any local account without one, so none is asked for or kept. A non-empty
// `serviceGroup` goes into the drop-in as the service's supplementary group.
AccountChangeResult ChangeServiceAccount(SystemdServiceManager& manager, const std::string& unit,
                                         const std::string& account, const AccountChangeSetting& setting = {},
                                         const std::string& serviceGroup = {});

}  // namespace plandrel
