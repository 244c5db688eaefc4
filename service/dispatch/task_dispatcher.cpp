#include "service/dispatch/task_dispatcher.h"

#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/results/program_runs.h"
#include "service/results/run_outcome.h"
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
    const int type = Get_TaskType(record);
    if (type == TaskStandard) {
        StartProgram(record, name);
        return;
    }
    // Behind the starts before it, whose results may still come.
    order_.Run([this, name, path = Get_TaskPath(record), type] { RunAction(name, path, type); });
}

void TaskDispatcher::StartProgram(const ConfigTask* record, const std::string& name) {
    // Skipped, not failed: no alert. A start on its way counts as running.
    if (setup_.runs && Get_TaskNoOverlap(record) && (setup_.runs->IsRunning(name) || starting_.count(name))) {
        order_.Run([this, name] { ReportOutcome(context_, OutcomeOf(context_, name, OutcomeKind::Skipped, ServiceText::TaskStillRunning)); });
        return;
    }
    ProgramStart start;
    start.file = Get_TaskPath(record);
    if (const std::string param = Get_TaskParam(record); !OnlyBlanks(param)) start.parameters = param;
    start.workingDirectory = setup_.programDirectory;
    start.visible = Get_TaskVisible(record);
    start.captureOutput = setup_.runs != nullptr;
    const std::time_t startedAt = context_.clock.WallTime();
    const DispatchOrder::Place place = order_.Reserve();
    starting_.insert(name);
    setup_.launcher->LaunchThen(start, [this, name, startedAt, place](ProgramStartResult started) {
        order_.Fill(place, [this, name, startedAt, started = std::move(started)] {
            starting_.erase(starting_.find(name));
            ReportStart(name, started, startedAt);
        });
    });
}

void TaskDispatcher::ReportStart(const std::string& name, const ProgramStartResult& started, std::time_t startedAt) {
    if (started) {
        // Followed from here; nothing is reported before the start's own outcome.
        const bool followed = setup_.runs && setup_.runs->Started(name, started.value(), startedAt);
        // The opener's own outcome is the entry, once it is known.
        if (!started.value().throughOpener || !setup_.runs) {
            TaskOutcome outcome = OutcomeOf(context_, name, OutcomeKind::Started, ServiceText::Executed);
            outcome.startedAt = startedAt;
            outcome.endsLater = followed;  // its exit is reported
            outcome.pid = started.value().pid;
            ReportOutcome(context_, outcome);
        }
        return;
    }
    const int code = StartCodeOf(started);
    TaskOutcome outcome = OutcomeOf(context_, name, OutcomeKind::StartFailed, StartErrorText(code));
    outcome.code = code;
    ReportOutcome(context_, outcome);
    setup_.actions.mail->SendAlertMail(name);
}

void TaskDispatcher::RunAction(const std::string& name, const std::string& path, int type) {
    const auto& strings = ServiceStrings();
    Result<> result;
    switch (type) {
    case TaskLogoff: result = setup_.actions.local->LocalShutdown(PowerAction::LogOff, kForceLocalShutdown); break;
    case TaskReboot: result = setup_.actions.local->LocalShutdown(PowerAction::Reboot, kForceLocalShutdown); break;
    case TaskPowerOff: result = setup_.actions.local->LocalShutdown(PowerAction::PowerOff, kForceLocalShutdown); break;
    case TaskRemoteReboot:
    case TaskRemoteShutdown: {
        // The outcome is known when ssh has ended; the service goes on meanwhile. An
        // accepted request is followed by the check that the computer really did it.
        const bool reboot = type == TaskRemoteReboot;
        RemoteShutdownRequest request{path, reboot, true, 60, strings.text(reboot ? ServiceText::ComputerRebooting : ServiceText::ComputerShuttingDown)};
        const std::time_t startedAt = context_.clock.WallTime();
        setup_.actions.remote->RemoteShutdownAsync(request, [this, name, startedAt](const Result<>& outcome) {
            if (!outcome.ok()) {
                ReportOutcome(context_, OutcomeOf(context_, name, OutcomeKind::StartFailed, ServiceText::ShutdownFailed));
                // The system's words follow as an entry of their own.
                if (const std::string words = WordsOf(outcome); !words.empty()) context_.writeLog(name, words);
                setup_.actions.mail->SendAlertMail(name);
                return;
            }
            setup_.actions.remote->StartVerification(name);
            Report(name, outcome, {OutcomeKind::Started, startedAt, true});
        });
        return;
    }
    case TaskSendLog: {
        const std::time_t startedAt = context_.clock.WallTime();
        setup_.actions.mail->SendLogFileAsync(name, [this, name, startedAt](const Result<>& outcome) {
            Report(name, outcome, {OutcomeKind::Success, startedAt, false});
        });
        return;
    }
    default: {
        TaskOutcome outcome = OutcomeOf(context_, name, OutcomeKind::StartFailed, ServiceText::InvalidTaskType);
        ReportOutcome(context_, outcome);
        if (type >= 0) setup_.actions.mail->SendAlertMail(name);  // a negative type has only its entry
        return;
    }
    }
    Report(name, result, {OutcomeKind::Started, std::nullopt, false});
}

std::string TaskDispatcher::WordsOf(const Result<>& result) {
    if (!result.error().empty()) return result.error();
    if (result.code() != 0) return LastErrorText(result.code());
    return {};
}

void TaskDispatcher::Report(const std::string& name, const Result<>& result, const Accepted& accepted) {
    if (result.ok()) {
        TaskOutcome outcome = OutcomeOf(context_, name, accepted.kind, ServiceText::Executed);
        outcome.startedAt = accepted.startedAt;
        outcome.endsLater = accepted.endsLater;
        ReportOutcome(context_, outcome);
        return;
    }
    // A refusal with neither words nor code adds no entry of its own, but it is an outcome.
    TaskOutcome outcome = OutcomeWithText(context_, name, accepted.kind == OutcomeKind::Success ? OutcomeKind::Failed : OutcomeKind::StartFailed,
                                          WordsOf(result));
    outcome.code = result.code();
    outcome.startedAt = accepted.startedAt;
    ReportOutcome(context_, outcome);
    setup_.actions.mail->SendAlertMail(name);
}

}  // namespace plandrel
