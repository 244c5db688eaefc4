#pragma once
// Follows every program task the service started until it ends, without waiting for it:
// the service hears of ended children through SIGCHLD on its event loop and passes them
// here. Every end is an outcome: a non-zero exit status or an ending signal has its entry
// (TaskExitedWithStatus, TaskKilledBySignal, with the last lines the program wrote) and
// is mailed as an alert; status 0 is a success without an entry of its own beside the
// "Ausgeführt" that stands. A document handed to the opener has its outcome once the
// opener has told it, or is started when the opener is still busy after the opener wait.

#include <QObject>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/process/child_exit.h"
#include "platform/process/program_launcher.h"
#include "service/context/service_context.h"
#include "service/results/output_forwarder.h"

class QTimer;

namespace plandrel {

class TaskOutputReader;

struct ProgramRunsSetup {
    // The alert of a failed task; `detail` is the failure's log entry text.
    std::function<void(const std::string& task, const std::string& detail)> sendAlert;
    OutputLineSink outputSink;  // where captured lines go (the journal); none: nowhere
    std::chrono::milliseconds openerWait{5000};
};

class ProgramRuns final : public QObject {
    Q_OBJECT
public:
    // Outcomes go to the context's log writer.
    ProgramRuns(const ServiceContext& context, ProgramRunsSetup setup, QObject* parent = nullptr);
    ~ProgramRuns() override;

    // A started program of task `task`, started at `startedAt` (none: now). For a program
    // (not the opener) the caller has already reported the start; for the opener the
    // outcome is reported here. True when its end will be reported (it is followed).
    bool Started(const std::string& task, const StartedProgram& started, std::optional<std::time_t> startedAt = std::nullopt);
    // A child reaped by the launcher; children that are not ours are ignored.
    void Exited(const ChildExit& exit);

    // The running program of `task`, if any (the last one started).
    std::optional<pid_t> RunningPid(const std::string& task) const;
    bool IsRunning(const std::string& task) const { return RunningPid(task).has_value(); }

    // The stop request: nothing more is logged or mailed.
    void Stop();

    // Captured lines forwarded and dropped so far (the cap on the journal).
    const OutputForwarder& forwarder() const { return forwarder_; }

private:
    struct Run {
        std::string task;
        bool throughOpener = false;
        std::time_t startedAt = 0;
        TaskOutputReader* output = nullptr;  // child of this object; lives until its pipe closes
        QTimer* openerTimer = nullptr;
    };
    // `failure`: why the document could not be opened; none: it was.
    void openerOutcome(const std::string& task, std::time_t startedAt, std::optional<DocumentStartCode> failure);
    void openerStillBusy(pid_t pid);
    void forget(std::map<pid_t, Run>::iterator run);
    // An outcome once the service stops is not reported; a failure is mailed as an alert,
    // with its entry as the detail when `detailInMail`.
    void report(const TaskOutcome& outcome, bool detailInMail);

    const ServiceContext& context_;
    ProgramRunsSetup setup_;
    OutputForwarder forwarder_;
    std::map<pid_t, Run> runs_;
    bool stopped_ = false;
};

}  // namespace plandrel
