#include "platform/systemd/change_service_account.h"

#include "platform/systemd/account_dropin.h"

namespace plandrel {

AccountChangeResult ChangeServiceAccount(SystemdServiceManager& manager, const std::string& unit,
                                         const std::string& account, const AccountChangeSetting& setting,
                                         const std::string& serviceGroup) {
    AccountChangeResult result;
    result.account = ResolveServiceAccount(account, setting.localHost, setting.userExists);
    const auto fail = [&result](AccountChangeStep step, std::string text) {
        result.failedStep = step;
        result.errorText = std::move(text);
        return result;
    };

    if (const ServiceRequestResult ping = manager.Ping(); !ping.ok())
        return fail(AccountChangeStep::ReachManager, ping.errorText);

    const UnitDirectoryLock lock(setting.unitDirectory);
    if (!lock.locked()) return fail(AccountChangeStep::LockDatabase, lock.errorText());

    if (const ServiceRequestResult found = manager.FindUnit(unit); !found.ok())
        return fail(AccountChangeStep::OpenService, found.errorText);

    const auto kind = result.account.kind;
    if (kind != ServiceAccount::Kind::LocalSystem && kind != ServiceAccount::Kind::LocalUser)
        return fail(AccountChangeStep::ChangeConfig, {});

    const std::string writeError =
        WriteDropIn(AccountDropInPath(setting.unitDirectory, unit), AccountDropInText(result.account, serviceGroup));
    if (!writeError.empty()) return fail(AccountChangeStep::ChangeConfig, writeError);

    if (const ServiceRequestResult reload = manager.Reload(); !reload.ok())
        return fail(AccountChangeStep::ChangeConfig, reload.errorText);
    result.failedStep = AccountChangeStep::Done;
    return result;
}

}  // namespace plandrel
