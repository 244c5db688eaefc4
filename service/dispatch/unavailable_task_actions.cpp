/*
 * Refuses every task action with ENOSYS and reports a line saying which one was asked for. The
 * overrides differ only in the text they choose; all of them end in the one-argument refuse.
 */
#include "service/dispatch/unavailable_task_actions.h"

#include <cerrno>

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

UnavailableTaskActions::UnavailableTaskActions(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

Result<> UnavailableTaskActions::refuse(const std::string& what) {
    // The reporter may be empty; the request is refused all the same.
    if (report_) report_(FillPlaceholders(ServiceStrings().text(ServiceText::RequestNotAvailable), {what}));
    return Result<>::failure(ENOSYS);
}

Result<> UnavailableTaskActions::refuse(ServiceText what, const std::string& name) {
    // Filled in two steps: the name goes into the request's text, and that text then goes into the
    // general "not available" line.
    return refuse(FillPlaceholders(ServiceStrings().text(what), {name}));
}

Result<> UnavailableTaskActions::LocalShutdown(PowerAction, bool) {
    return refuse(ServiceStrings().text(ServiceText::RefusedLocalShutdown));
}

Result<> UnavailableTaskActions::RemoteShutdown(const RemoteShutdownRequest& request) {
    return refuse(ServiceText::RefusedRemoteShutdown, request.computer);
}

void UnavailableTaskActions::StartVerification(const std::string& taskName) {
    // There is no result to return here, so the reported line is the only trace.
    refuse(ServiceText::RefusedVerification, taskName);
}

Result<> UnavailableTaskActions::SendLogFile(const std::string& taskName) {
    return refuse(ServiceText::RefusedLogMail, taskName);
}

void UnavailableTaskActions::SendAlertMail(const std::string& taskName) {
    refuse(ServiceText::RefusedAlertMail, taskName);
}

}  // namespace plandrel
