#include "service/task_list_reader.h"

#include <optional>

#include "common/string_table.h"
#include "common/xml_document.h"
#include "service/text_conversion.h"

namespace plandrel {

namespace {

constexpr const char* kSource = "TaskScheduler.LoadTaskList";

// Reads the fields of one <task> element in their fixed order; the first failure is kept.
class TaskFieldReader {
public:
    TaskFieldReader(const xml::Node& task, int taskNumber) : task_(task), taskNumber_(taskNumber) {}

    const std::optional<LoadError>& failure() const { return failure_; }

    std::optional<std::string> text(const char* path) {
        if (failure_) return std::nullopt;
        const auto node = task_.selectSingleNode(path);
        if (node.isNothing()) {
            fail(ErrMissingElement, "Das Element \"" + std::string(path) + "\" fehlt");
            return std::nullopt;
        }
        return node.text();
    }

    template <typename T>
    void convert(const char* path, Converted<T> (*conversion)(std::string_view), T& field) {
        const auto value = text(path);
        if (!value) return;
        convertText(path, *value, conversion, field);
    }

    template <typename T>
    void convertText(const std::string& what, const std::string& value, Converted<T> (*conversion)(std::string_view),
                     T& field) {
        const auto converted = conversion(value);
        if (const auto* result = std::get_if<T>(&converted)) {
            field = *result;
        } else if (std::get<ConversionFailure>(converted) == ConversionFailure::OutOfRange) {
            fail(ErrOverflow, "Der Wert \"" + value + "\" von \"" + what + "\" liegt außerhalb des zulässigen Bereichs");
        } else {
            fail(ErrTypeMismatch, "Der Wert \"" + value + "\" von \"" + what + "\" ist ungültig");
        }
    }

    void fail(int number, const std::string& what) {
        if (failure_) return;
        failure_ = LoadError{number, kSource, what + " (Task " + std::to_string(taskNumber_) + ")", 0};
    }

private:
    xml::Node task_;
    int taskNumber_;
    std::optional<LoadError> failure_;
};

void ReadDays(TaskFieldReader& reader, TaskRecord& record) {
    const auto days = reader.text("day");
    if (!days || days->empty()) return;
    std::size_t begin = 0;
    for (std::size_t day = 0;; ++day) {
        const auto comma = days->find(',', begin);
        const std::string part = days->substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        if (day >= record.RunDays.size()) {
            reader.fail(ErrTooManyParts, "Das Element \"day\" hat mehr als sieben Tage");
            return;
        }
        reader.convertText("day", part, ToSwitch, record.RunDays[day]);
        if (reader.failure() || comma == std::string::npos) return;
        begin = comma + 1;
    }
}

void ReadTask(TaskFieldReader& reader, TaskRecord& record) {
    if (auto v = reader.text("name")) record.Name = std::move(*v);
    if (auto v = reader.text("exe")) record.Exe = std::move(*v);
    if (auto v = reader.text("param")) record.Param = std::move(*v);
    reader.convert("visible", ToSwitch, record.Visible);
    reader.convert("type", ToInt32, record.Type);
    reader.convert("flag", ToInt32, record.Flag);
    reader.convert("interval/sec", ToInt16, record.IntervalSec);
    reader.convert("interval/min", ToInt16, record.IntervalMin);
    reader.convert("interval/hour", ToInt16, record.IntervalHour);
    reader.convert("start/sec", ToInt16, record.StartSec);
    reader.convert("start/min", ToInt16, record.StartMin);
    reader.convert("start/hour", ToInt16, record.StartHour);
    reader.convert("stop/sec", ToInt16, record.StopSec);
    reader.convert("stop/min", ToInt16, record.StopMin);
    reader.convert("stop/hour", ToInt16, record.StopHour);
    ReadDays(reader, record);
    record.Fired = false;
}

}  // namespace

TaskListRead ReadTaskList(const std::filesystem::path& configFile, TaskTable& table) {
    xml::Document document;
    if (!document.load(configFile)) return {TaskListStatus::FileUnreadable, {}};
    const auto tasks = document.selectNodes("/settings/task_list/task");
    if (tasks.empty()) return {TaskListStatus::NoTasks, {}};

    table.reserve(table.size() + tasks.length());
    int taskNumber = 0;
    for (const auto task : tasks) {
        table.emplace_back();
        TaskFieldReader reader(task, ++taskNumber);
        ReadTask(reader, table.back());
        if (reader.failure()) return {TaskListStatus::BadTask, *reader.failure()};
    }
    return {TaskListStatus::Loaded, {}};
}

std::string TaskListFailureMessage(const TaskListRead& read, const std::filesystem::path& configFile,
                                   const std::string& appTitle, const std::string& exeName) {
    switch (read.status) {
    case TaskListStatus::FileUnreadable: return ServiceStrings().text(132) + configFile.string() + "\"";
    case TaskListStatus::NoTasks: return ServiceStrings().text(138);
    case TaskListStatus::BadTask: return GetErrorReport(read.error, appTitle, exeName);
    case TaskListStatus::Loaded: break;
    }
    return {};
}

}  // namespace plandrel
