#pragma once
// What the service knows of each task's last run, learnt from the entries it writes to
// log.xml: the last "Ausgeführt" is the last start, the last entry about the task that is
// not a note (overlap skip, catch-up) is the last result. The configuration program
// reads the same from log.xml when no service runs, so both tell the same story.

#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

namespace plandrel {

struct TaskHealthRecord {
    std::optional<std::time_t> lastStart;
    // "started", "status N", "signal SIGNAME" or the first line of a failure text.
    std::optional<std::string> lastResult;
};

// The result an entry `message` stands for; nothing for entries that are no result.
std::optional<std::string> ResultOfEntry(const std::string& message);

class TaskHealth {
public:
    void Note(const std::string& source, const std::string& message, std::time_t when);
    const TaskHealthRecord* Find(const std::string& task) const;

private:
    std::unordered_map<std::string, TaskHealthRecord> records_;
};

}  // namespace plandrel
