/*
 * Turns one due task into an action and its outcome into log entries and alert mails. Dispatch
 * reads the record's fields and branches on the type: programs go to the launcher and, when
 * present, to the run tracker, while the other types go to the action interfaces. Local actions
 * give their result at once; remote shutdowns and log mails hand theirs to a callback, which may
 * run after Dispatch has returned. Those results meet in Report, whereas program starts log and
 * alert on their own.
 */
#include "service/dispatch/task_dispatcher.h"

#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/results/program_runs.h"
#include "service/results/start_error_texts.h"
#include "service/dispatch/task_lookup.h"

namespace plandrel {

namespace {

bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Local tasks always close down past inhibitors: the service runs unattended, and a
// program that holds the machine up must not hold up the task.
constexpr bool kForceLocalShutdown = true;

}  // namespace

TaskDispatcher::TaskDispatcher(const ServiceContext& context, DispatcherSetup setup)
    : context_(context), setup_(std::move(setup)) {}

void TaskDispatcher::Dispatch(const TaskTable& tasks, const std::string& name) {
    // With duplicate names the last record is the one that runs.
    Dispatch(LastNamed(tasks, name), name);
}

void TaskDispatcher::Dispatch(const ConfigTask* record, const std::string& name) {
    const auto& strings = ServiceStrings();
    const std::string path = Get_TaskPath(record);
    const int type = Get_TaskType(record);
    const bool visible = Get_TaskVisible(record);
    const std::string param = Get_TaskParam(record);

    // A null record has type 0 and an empty path, so an unknown name takes this branch as well and
    // the launcher gets an empty file name.
    if (type == TaskStandard) {
        // Skipped, not failed: no alert.
        if (setup_.runs && Get_TaskNoOverlap(record) && setup_.runs->IsRunning(name)) {
            context_.writeLog(name, strings.text(ServiceText::TaskStillRunning));
            return;
        }
        ProgramStart start;
        start.file = path;
        // A field holding only spaces counts as no parameters; otherwise the text is passed on
        // unchanged, outer spaces included.
        if (!OnlyBlanks(param)) start.parameters = param;
        start.workingDirectory = setup_.programDirectory;
        start.visible = visible;
        // Output is captured only when a tracker is there to take it over.
        start.captureOutput = setup_.runs != nullptr;
        const ProgramStartResult started = setup_.launcher->Launch(start);
        if (started) {
            // The opener's own outcome is the entry, once it is known.
            if (!started.value().throughOpener || !setup_.runs) context_.writeLog(name, strings.text(ServiceText::Executed));
            if (setup_.runs) setup_.runs->Started(name, started.value());
        } else {
            context_.writeLog(name, ShellExecuteErrorText(StartCodeOf(started)));
            setup_.actions.mail->SendAlertMail(name);
        }
        return;
    }

    Result<> result;
    switch (type) {
    case TaskLogoff: result = setup_.actions.local->LocalShutdown(PowerAction::LogOff, kForceLocalShutdown); break;
    case TaskReboot: result = setup_.actions.local->LocalShutdown(PowerAction::Reboot, kForceLocalShutdown); break;
    case TaskPowerOff: result = setup_.actions.local->LocalShutdown(PowerAction::PowerOff, kForceLocalShutdown); break;
    case TaskRemoteReboot:
    case TaskRemoteShutdown: {
        // The outcome is written when ssh has ended; the service goes on meanwhile.
        const bool reboot = type == TaskRemoteReboot;
        // The target shows the message for 60 seconds, and the request is carried out even when
        // the named computer is this machine.
        RemoteShutdownRequest request{path, reboot, true, 60, strings.text(reboot ? ServiceText::ComputerRebooting : ServiceText::ComputerShuttingDown)};
        // The name is captured by value because the caller's string may be gone by the time the
        // outcome arrives; this dispatcher itself must outlive the request.
        setup_.actions.remote->RemoteShutdownAsync(request, [this, name](const Result<>& outcome) {
            // A failure can leave two entries: this general one, then the system's reason from
            // Report.
            if (!outcome.ok()) context_.writeLog(name, ServiceStrings().text(ServiceText::ShutdownFailed));
            else setup_.actions.remote->StartVerification(name);
            Report(name, outcome);
        });
        return;
    }
    case TaskSendLog:
        setup_.actions.mail->SendLogFileAsync(name, [this, name](const Result<>& outcome) { Report(name, outcome); });
        return;
    default:
        context_.writeLog(name, strings.text(ServiceText::InvalidTaskType));
        // Get_TaskType clamps, so a stored -70000 arrives as -32768 and ends here without a mail.
        // A stored 65536 arrives as 32767 and goes on to Report, where code 0 adds no second entry
        // but the alert is still sent.
        if (type < 0) return;  // only the invalid-type entry stands
        result = Result<>::failure(0);
        break;
    }
    Report(name, result);
}

void TaskDispatcher::Report(const std::string& name, const Result<>& result) {
    if (result.ok()) {
        context_.writeLog(name, ServiceStrings().text(ServiceText::Executed));
        return;
    }
    // The action's own words win over the text for its code; with neither, only the mail goes out.
    if (!result.error().empty())
        context_.writeLog(name, result.error());
    else if (result.code() != 0)
        context_.writeLog(name, LastErrorText(result.code()));
    setup_.actions.mail->SendAlertMail(name);
}

}  // namespace plandrel
