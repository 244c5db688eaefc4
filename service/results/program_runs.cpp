#include "service/results/program_runs.h"

#include <unistd.h>

#include <algorithm>

#include <QTimer>

#include "common/string_table.h"
#include "platform/process/opener_exit.h"
#include "service/results/run_outcome.h"
#include "service/results/start_error_texts.h"
#include "service/results/task_output_reader.h"
#include "resources/service_text.h"

namespace plandrel {

ProgramRuns::ProgramRuns(const ServiceContext& context, ProgramRunsSetup setup, QObject* parent)
    : QObject(parent), context_(context), setup_(std::move(setup)), forwarder_(setup_.outputSink) {}

ProgramRuns::~ProgramRuns() = default;

bool ProgramRuns::Started(const std::string& task, const StartedProgram& started, std::optional<std::time_t> startedAt) {
    if (started.pid <= 0 || stopped_) {
        if (started.output >= 0) ::close(started.output);
        return false;
    }
    Run run{task, started.throughOpener, startedAt.value_or(context_.clock.WallTime()), nullptr, nullptr};
    if (started.output >= 0) {
        // The pipe may close before or after the program's end is heard of; the reader
        // (and its tail) stays until both have happened.
        run.output = new TaskOutputReader(task, started.output, &forwarder_, this);
        // Looked up by its program's pid, not by a walk over every run: a burst closes a
        // thousand pipes among a thousand runs.
        connect(run.output, &TaskOutputReader::closed, run.output, [this, reader = run.output, pid = started.pid] {
            const auto found = runs_.find(pid);
            if (found == runs_.end() || found->second.output != reader) reader->deleteLater();
        });
    }
    if (run.throughOpener) {
        const pid_t pid = started.pid;
        run.openerTimer = new QTimer(this);
        run.openerTimer->setSingleShot(true);
        connect(run.openerTimer, &QTimer::timeout, this, [this, pid] { openerStillBusy(pid); });
        run.openerTimer->start(setup_.openerWait);
    }
    runs_[started.pid] = run;
    return true;
}

void ProgramRuns::Exited(const ChildExit& exit) {
    const auto found = runs_.find(exit.pid);
    if (found == runs_.end()) return;
    Run& run = found->second;
    if (run.output) run.output->drain();  // whatever it wrote before it ended
    if (run.throughOpener) {
        // Still waited for: its status is the outcome. After the wait it no longer counts.
        const bool waitedFor = run.openerTimer && run.openerTimer->isActive();
        const std::string task = run.task;
        const std::time_t startedAt = run.startedAt;
        forget(found);
        if (waitedFor) openerOutcome(task, startedAt, OpenerFailure(exit));
        return;
    }
    TaskOutcome outcome;
    if (exit.exitedNormally() && exit.exitStatus() == 0) {
        outcome = OutcomeWithText(context_, run.task, OutcomeKind::Success, {});
        outcome.exitStatus = 0;
    } else if (exit.exitedNormally()) {
        outcome = OutcomeOf(context_, run.task, OutcomeKind::Failed, ServiceText::TaskExitedWithStatus);
        outcome.exitStatus = exit.exitStatus();
        outcome.text = FillPlaceholders(outcome.text, {std::to_string(exit.exitStatus())});
    } else {
        outcome = OutcomeOf(context_, run.task, OutcomeKind::Signal, ServiceText::TaskKilledBySignal);
        outcome.signal = exit.signal();
        outcome.text = FillPlaceholders(outcome.text, {SignalName(exit.signal())});
    }
    outcome.startedAt = run.startedAt;
    outcome.pid = exit.pid;
    if (outcome.kind != OutcomeKind::Success && run.output) {
        const std::string tail = run.output->tailText();
        if (!tail.empty()) outcome.text += "\n" + tail;
    }
    forget(found);
    report(outcome, true);
}

void ProgramRuns::openerOutcome(const std::string& task, std::time_t startedAt, std::optional<DocumentStartCode> failure) {
    if (!failure) {
        TaskOutcome outcome = OutcomeOf(context_, task, OutcomeKind::Started, ServiceText::Executed);
        outcome.startedAt = startedAt;
        report(outcome, false);
        return;
    }
    // A failed opening is a failed start: its alert is the plain one.
    TaskOutcome outcome = OutcomeOf(context_, task, OutcomeKind::StartFailed, StartErrorText(*failure));
    outcome.code = *failure;
    outcome.startedAt = startedAt;
    report(outcome, false);
}

void ProgramRuns::openerStillBusy(pid_t pid) {
    const auto found = runs_.find(pid);
    if (found == runs_.end()) return;
    // It counts as opened; from here on it is followed only so that it is reaped.
    found->second.openerTimer->deleteLater();
    found->second.openerTimer = nullptr;
    openerOutcome(found->second.task, found->second.startedAt, std::nullopt);
}

void ProgramRuns::forget(std::map<pid_t, Run>::iterator run) {
    if (run->second.openerTimer) run->second.openerTimer->deleteLater();
    // An open reader stays until its pipe closes: a program may leave a child behind that
    // still writes, and it must not block on a pipe nobody reads.
    if (run->second.output && run->second.output->finished()) run->second.output->deleteLater();
    runs_.erase(run);
}

void ProgramRuns::report(const TaskOutcome& outcome, bool detailInMail) {
    if (stopped_) return;
    ReportOutcome(context_, outcome);
    if (IsFailure(outcome.kind) && setup_.sendAlert) setup_.sendAlert(outcome.task, detailInMail ? outcome.text : std::string());
}

std::optional<pid_t> ProgramRuns::RunningPid(const std::string& task) const {
    std::optional<pid_t> pid;
    for (const auto& [runPid, run] : runs_)
        if (run.task == task) pid = runPid;
    return pid;
}

void ProgramRuns::Stop() {
    stopped_ = true;
    for (auto& [pid, run] : runs_)
        if (run.openerTimer) run.openerTimer->stop();
}

}  // namespace plandrel
