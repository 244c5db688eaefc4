/*
 * Decides whether a shutdown or reboot request concerns this computer or another, then carries it
 * out. PlanRemoteShutdown() answers local targets at once through localPower and otherwise only
 * prepares the host and ssh command. RemoteShutdown() runs that command and waits for its result,
 * while ShutdownTaskActions uses the same plan for its asynchronous path.
 */
#include "service/power/remote_shutdown.h"

#include <algorithm>
#include <cctype>

#include "common/string_table.h"
#include "platform/network/host_name.h"
#include "platform/ssh/ssh_remote_command.h"
#include "resources/service_text.h"
#include "service/power/remote_shutdown_command.h"

namespace plandrel {
namespace {

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::string GetLocalComputerName() {
    const std::string host = HostName();
    // Without a dot, find() gives npos and substr() keeps the whole name.
    return host.substr(0, host.find('.'));
}

std::vector<std::string> LocalNamesFor(const std::string& computer) {
    const auto dot = computer.find('.');
    // With the short name "pc1", the target "PC1.lan" asks for the qualified name too, while
    // "pc2.lan" and "pc1" do not.
    const bool mayBeQualified =
        dot != std::string::npos && lowerAscii(computer.substr(0, dot)) == lowerAscii(GetLocalComputerName());
    return LocalHostNames(mayBeQualified);
}

bool IsLocalComputer(const std::string& computer, const std::vector<std::string>& localNames) {
    const std::string wanted = lowerAscii(computer);
    return std::any_of(localNames.begin(), localNames.end(),
                       [&wanted](const std::string& name) { return lowerAscii(name) == wanted; });
}

RemoteShutdownPlan PlanRemoteShutdown(RemoteShutdownContext& context, std::string computer, bool reboot,
                                      bool allowLocal, int timeout, const std::string& message) {
    // Must come before the name comparison, or "\\PC1" would never match "pc1" and would go out
    // over ssh.
    if (computer.starts_with("\\\\")) computer.erase(0, 2);

    RemoteShutdownPlan plan;
    // A list that is set but empty matches nothing, so every target is then treated as remote.
    if (IsLocalComputer(computer, context.localNames ? *context.localNames : LocalNamesFor(computer))) {
        if (!allowLocal || !context.localPower) {
            // A local target that is not permitted still sets localResult, which keeps callers
            // from falling through to ssh with an empty host.
            plan.localResult = Result<>::failure(0);
            return plan;
        }
        // A negative timeout counts as 0, meaning now.
        const auto when = context.now() + std::chrono::seconds(std::max(timeout, 0));
        Result<> result = context.localPower->scheduleShutdown(reboot, when, message);
        if (!result.ok() && context.reportToApplicationLog) {
            const ServiceText refused = reboot ? ServiceText::LogindRefusedReboot : ServiceText::LogindRefusedShutdown;
            context.reportToApplicationLog(FillPlaceholders(ServiceStrings().text(refused), {result.error()}));
        }
        plan.localResult = std::move(result);
        return plan;
    }
    plan.host = std::move(computer);
    plan.command = RemoteShutdownCommand(reboot, timeout, message);
    return plan;
}

Result<> RemoteShutdown(RemoteShutdownContext& context, std::string computer, bool reboot,
                             bool allowLocal, int timeout, const std::string& message) {
    RemoteShutdownPlan plan = PlanRemoteShutdown(context, std::move(computer), reboot, allowLocal, timeout, message);
    if (plan.localResult) return *plan.localResult;
    return RunRemoteCommand(context.ssh, plan.host, plan.command, context.stopping);
}

}  // namespace plandrel
