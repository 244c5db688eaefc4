#pragma once
#include <filesystem>
#include <string>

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
};

// Makes `unit` run under `account` from its next start on. No password: systemd starts
// a service under any local account without one, so none is asked for or kept.
AccountChangeResult ChangeServiceAccount(SystemdServiceManager& manager, const std::string& unit,
                                         const std::string& account, const AccountChangeSetting& setting = {});

}  // namespace plandrel
