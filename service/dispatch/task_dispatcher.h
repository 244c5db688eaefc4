#pragma once
// The dispatcher: runs one due task by its name and writes the outcome to log.xml, with
// an alert mail for every failure. It neither arms nor disarms timers.

#include <filesystem>
#include <string>

#include "platform/process/program_launcher.h"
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
    // Outcomes go to the context's log writer.
    TaskDispatcher(const ServiceContext& context, DispatcherSetup setup);

    // Runs the task named `name` of `tasks` (the name a task timer carries as its tag).
    void Dispatch(const TaskTable& tasks, const std::string& name);
    // The same for the record already looked up (nullptr: no task of that name).
    void Dispatch(const ConfigTask* record, const std::string& name);

private:
    void Report(const std::string& name, const Result<>& result);

    const ServiceContext& context_;
    DispatcherSetup setup_;
};

}  // namespace plandrel
