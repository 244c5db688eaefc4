#pragma once
// The dispatcher: runs one due task by its name and reports the outcome (the log.xml
// entry comes from it), with an alert mail for every failure. It neither arms nor disarms timers.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/process/program_launcher.h"
#include "service/dispatch/dispatch_order.h"
#include "service/dispatch/task_actions.h"
#include "service/context/service_context.h"
#include "common/config_model.h"

namespace plandrel {

class ProgramRuns;

struct DispatcherSetup {
    std::filesystem::path programDirectory;  // working directory of started programs
    ProgramLauncher* launcher = nullptr;
    TaskActions actions;
    // Follows started programs to their end (exit status, output, the opener's outcome);
    // none: a start is all there is to report.
    ProgramRuns* runs = nullptr;
};

class TaskDispatcher {
public:
    // Outcomes go to the context's outcome sink.
    TaskDispatcher(const ServiceContext& context, DispatcherSetup setup);

    // Runs the task named `name` of `tasks` (the name a task timer carries as its tag).
    void Dispatch(const TaskTable& tasks, const std::string& name);
    // The same for the record already looked up (nullptr: no task of that name).
    void Dispatch(const ConfigTask* record, const std::string& name);
    // Runs `step` once the dispatches before it have reported their starts.
    void AfterDispatches(DispatchOrder::Step step) { order_.Run(std::move(step)); }

private:
    void StartProgram(const ConfigTask* record, const std::string& name);
    void ReportStart(const std::string& name, const ProgramStartResult& started, std::time_t startedAt);
    // Every other kind of task: `path` is its computer or its mail's receiver list.
    void RunAction(const std::string& name, const std::string& path, int type);
    // What an accepted action is: begun (and whether a check follows), or done.
    struct Accepted {
        OutcomeKind kind = OutcomeKind::Started;
        std::optional<std::time_t> startedAt;
        bool endsLater = false;
    };
    // The outcome of an action: accepted as `accepted` says, or refused (with an alert).
    void Report(const std::string& name, const Result<>& result, const Accepted& accepted);
    // The system's words of a refusal: its own, or the text of its code; empty: none.
    static std::string WordsOf(const Result<>& result);

    const ServiceContext& context_;
    DispatcherSetup setup_;
    DispatchOrder order_;
    std::unordered_multiset<std::string> starting_;  // names whose start has no result yet
};

}  // namespace plandrel
