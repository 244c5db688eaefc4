#include "service/schedule/task_list_reader.h"

#include <iterator>

#include "common/config_reader.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/xml_document.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

constexpr const char* kTaskListSource = "TaskScheduler.LoadTaskList";

// Invalid and Password leave the switch and share the type mismatch number, as would a value
// outside the enumerators.
int ErrorNumberOf(ReadFault fault) {
    switch (fault) {
    case ReadFault::Missing: return ErrMissingElement;
    case ReadFault::OutOfRange: return ErrOverflow;
    case ReadFault::TooManyDays: return ErrTooManyParts;
    case ReadFault::Invalid:
    case ReadFault::Password: break;
    }
    return ErrTypeMismatch;
}

}  // namespace

LoadError TaskProblemError(const ReadProblem& problem) {
    const std::string which =
        FillPlaceholders(SharedStrings().text(SharedText::InTask), {std::to_string(problem.record)});
    return {ErrorNumberOf(problem.fault), kTaskListSource, DescribeProblem(problem, ProblemWording::LoadReport) + which, 0};
}

TaskListRead ReadTaskList(const std::filesystem::path& configFile, TaskTable& table) {
    return ReadTaskList(ConfigDocument::Load(configFile), table);
}

TaskListRead ReadTaskList(const ConfigDocument& config, TaskTable& table) {
    if (!config.loaded) return {TaskListStatus::FileUnreadable, {}, {}, config.document.parseError().systemError};
    TaskElementsRead read;
    if (config.streamedTasks) {
        read = std::move(*config.streamedTasks);
        config.streamedTasks.reset();
    } else {
        read = ReadTaskElements(config.document, ReadPolicy::Strict);
    }
    if (read.tasks.empty()) return {TaskListStatus::NoTasks, {}, {}};
    if (table.empty()) {
        table = std::move(read.tasks);
    } else {
        table.insert(table.end(), std::make_move_iterator(read.tasks.begin()), std::make_move_iterator(read.tasks.end()));
    }
    if (!read.problems.empty())
        return {TaskListStatus::BadTask, TaskProblemError(read.problems.front()), read.problems.front()};
    return {TaskListStatus::Loaded, {}, {}};
}

std::string TaskListFailureMessage(const TaskListRead& read, const std::filesystem::path& configFile,
                                   const std::string& appTitle, const std::string& exeName) {
    switch (read.status) {
        case TaskListStatus::FileUnreadable:
            // "Permission denied" says what to mend; the bare message leaves one guessing.
            return ServiceStrings().text(ServiceText::FileNotLoaded) + configFile.string() + "\"" +
                   xml::SystemReasonTail(read.systemError);
        case TaskListStatus::NoTasks: return ServiceStrings().text(ServiceText::TaskListEmpty);
        case TaskListStatus::BadTask: return GetErrorReport(read.error, appTitle, exeName);
        case TaskListStatus::Loaded: break;
    }
    return {};
}

}  // namespace plandrel
