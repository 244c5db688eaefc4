#pragma once
// Reading the task list of config.xml into a TaskTable, by the strict policy of the one
// config.xml reader (common/config_reader.h). Every field must be there and
// convert: switches and numbers in their written decimal forms, numbers within their
// field's range, at most seven day switches. The first failure ends the reading; the
// records read before it stay in the table.

#include <filesystem>
#include <string>

#include "service/schedule/config_document.h"
#include "service/schedule/load_error.h"
#include "common/config_model.h"
#include "common/config_reader.h"

namespace plandrel {

enum class TaskListStatus { Loaded, FileUnreadable, NoTasks, BadTask };

struct TaskListRead {
    TaskListStatus status = TaskListStatus::Loaded;
    LoadError error;      // set for BadTask
    ReadProblem problem;  // the same, as the reader found it: which task, which element
    int systemError = 0;  // FileUnreadable because the system refused the file: its errno
};

TaskListRead ReadTaskList(const ConfigDocument& config, TaskTable& table);
// The same for the file, parsed for this reading alone.
TaskListRead ReadTaskList(const std::filesystem::path& configFile, TaskTable& table);

// The loader's error for a task that could not be read, naming the task by its number.
LoadError TaskProblemError(const ReadProblem& problem);

// The text ListLoadErr carries for a failed read: message 132 with the path and a
// closing double quote (and the system's reason when it refused the file), 138, or the
// error report.
std::string TaskListFailureMessage(const TaskListRead& read, const std::filesystem::path& configFile,
                                   const std::string& appTitle, const std::string& exeName);

}  // namespace plandrel
