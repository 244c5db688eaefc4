#include "service/dispatch/unavailable_task_actions.h"

#include <cerrno>

namespace plandrel {

UnavailableTaskActions::UnavailableTaskActions(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

Result<> UnavailableTaskActions::refuse(const std::string& what) {
    if (report_) report_(what + ": not available in this build, request refused");
    return Result<>::failure(ENOSYS);
}

Result<> UnavailableTaskActions::LocalShutdown(PowerAction, bool) { return refuse("local shutdown"); }

Result<> UnavailableTaskActions::RemoteShutdown(const RemoteShutdownRequest& request) {
    return refuse("remote shutdown of " + request.computer);
}

void UnavailableTaskActions::StartVerification(const std::string& taskName) {
    refuse("verification of " + taskName);
}

Result<> UnavailableTaskActions::SendLogFile(const std::string& taskName) {
    return refuse("log mail of task " + taskName);
}

void UnavailableTaskActions::SendAlertMail(const std::string& taskName) {
    refuse("alert mail for task " + taskName);
}

}  // namespace plandrel
