/*
 * Runs one task by name: it looks up the task's fields, chooses the action by type, and logs the
 * outcome. Standard programs are logged on the spot and return early; the other types end in
 * Report, except negative ones. A failure that gets past the log also sends an alert mail.
 */
#include "service/task_dispatcher.h"

#include "common/string_table.h"
#include "service/start_error_texts.h"
#include "service/task_lookup.h"

namespace plandrel {

namespace {

// Empty text counts as blank too, since nothing is found in it; a tab does not.
bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

TaskDispatcher::TaskDispatcher(DispatcherSetup setup) : setup_(std::move(setup)) {}

void TaskDispatcher::Dispatch(const TaskTable& tasks, const std::string& name) {
    const auto& strings = ServiceStrings();
    const std::string path = Get_TaskPath(tasks, name);
    const int type = Get_TaskType(tasks, name);
    const bool visible = Get_TaskVisible(tasks, name);
    const std::string param = Get_TaskParam(tasks, name);

    if (type == TaskStandard) {
        ProgramStart start;
        start.file = path;
        if (!OnlyBlanks(param)) start.parameters = param;
        start.workingDirectory = setup_.programDirectory;
        start.visible = visible;
        const int code = setup_.launcher->StartProgram(start);
        // Start codes up to and including 32 are failures, so 32 still gets its own error text and
        // an alert mail.
        if (code > 32) {
            setup_.writeLog(name, strings.text(104));
        } else {
            setup_.writeLog(name, ShellExecuteErrorText(code));
            setup_.actions.mail->SendAlertMail(name);
        }
        return;
    }

    ActionResult result;
    switch (type) {
    case TaskLogoff: result = setup_.actions.local->LocalShutdown(ShutdownLogoff, ForceIfHung); break;
    case TaskReboot: result = setup_.actions.local->LocalShutdown(ShutdownReboot, ForceIfHung); break;
    case TaskPowerOff: result = setup_.actions.local->LocalShutdown(ShutdownPowerOff, ForceIfHung); break;
    case TaskRemoteReboot:
    case TaskRemoteShutdown: {
        const bool reboot = type == TaskRemoteReboot;
        // For the remote types the task's path is the name of the computer, and 60 is the timeout
        // in seconds.
        RemoteShutdownRequest request{path, true, reboot, true, 60, strings.text(reboot ? 101 : 102)};
        result = setup_.actions.remote->RemoteShutdown(request);
        // A refusal logs text 139 here, and Report may add the reason as a second entry.
        // Verification starts only for an accepted request.
        if (!result.ok) setup_.writeLog(name, strings.text(139));
        else setup_.actions.remote->StartVerification(name);
        break;
    }
    case TaskSendLog: result = setup_.actions.mail->SendLogFile(name); break;
    default:
        setup_.writeLog(name, strings.text(103));
        if (type < 0) return;  // only the 103 entry stands
        // Code 0 keeps Report from writing a second entry, but the alert mail still goes out.
        result = ActionResult::Failure(0);
        break;
    }
    Report(name, result);
}

void TaskDispatcher::Report(const std::string& name, const ActionResult& result) {
    if (result.ok) {
        setup_.writeLog(name, ServiceStrings().text(104));
        return;
    }
    if (result.errorCode != 0)
        setup_.writeLog(name, result.errorText.empty() ? LastErrorText(result.errorCode) : result.errorText);
    setup_.actions.mail->SendAlertMail(name);
}

}  // namespace plandrel
