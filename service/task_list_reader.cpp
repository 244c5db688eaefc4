/*
 * Reads the tasks of the configuration file into the service's task table and turns a failed read
 * into a message. ReadTaskList loads the document, appends one record per task element and lets
 * ReadTask fill it through a TaskFieldReader made for that element. The reader holds the first
 * failure, so ReadTask needs no checks between fields and ReadTaskList asks just once per task.
 * Reading stops at the first bad task. The status and error in the returned TaskListRead are what
 * TaskListFailureMessage later builds its text from.
 */
#include "service/task_list_reader.h"

#include <algorithm>
#include <optional>

#include "common/config_names.h"
#include "common/config_values.h"
#include "common/day_list.h"
#include "common/string_table.h"
#include "common/xml_document.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

namespace names = config_names;
constexpr const char* kSource = "TaskScheduler.LoadTaskList";

std::string Path(std::string_view group, std::string_view part) { return std::string(group) + "/" + std::string(part); }

// A value the conversion refused is an overflow when it is a plain whole number (it
// only did not fit), otherwise it is no number at all.
bool IsWholeNumber(std::string_view text) {
    // "40000" refused by a 16-bit conversion counts as a whole number and so as an overflow, while
    // "1.5", a lone "-" or a blank text is a type mismatch.
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, last - first + 1);
    if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the fields of one <task> element in their fixed order; the first failure is kept
// and every read after it does nothing.
class TaskFieldReader {
public:
    TaskFieldReader(const xml::Node& task, int taskNumber) : task_(task), taskNumber_(taskNumber) {}

    const std::optional<LoadError>& failure() const { return failure_; }

    // Returns nothing both when an earlier field failed and when the element is missing; only the
    // second case records a failure. Callers therefore just leave their field alone and report
    // nothing themselves.
    std::optional<std::string> text(const std::string& path) {
        if (failure_) return std::nullopt;
        const auto node = task_.selectSingleNode(path);
        if (node.isNothing()) {
            fail(ErrMissingElement, MissingElementText(path));
            return std::nullopt;
        }
        return node.text();
    }

    // T is deduced from both the parser and the field, so a field of another width than the
    // parser's result does not compile and no value is narrowed silently. The field changes only
    // after a successful parse.
    template <typename T>
    void convert(const std::string& path, std::optional<T> (*parse)(std::string_view), T& field) {
        const auto value = text(path);
        if (!value) return;
        if (const auto parsed = parse(*value)) {
            field = *parsed;
        } else if (IsWholeNumber(*value)) {
            fail(ErrOverflow, "Der Wert \"" + *value + "\" von \"" + path + "\" liegt außerhalb des zulässigen Bereichs");
        } else {
            fail(ErrTypeMismatch, InvalidValueText(*value, path));
        }
    }

    // Seven commas mean at least eight parts, so "1,1,1,1,1,0,0,1" is reported as too many days. A
    // refused text with fewer commas, such as "1,1,x,1,1,0,0", is an invalid value.
    void days(DayList& field) {
        const auto value = text(std::string(names::kDay));
        if (!value) return;
        if (const auto parsed = DecodeDayListByParts(*value)) {
            field = *parsed;
        } else if (std::count(value->begin(), value->end(), ',') >= 7) {
            fail(ErrTooManyParts, "Das Element \"day\" hat mehr als sieben Tage: \"" + *value + "\"");
        } else {
            fail(ErrTypeMismatch, InvalidValueText(*value, names::kDay));
        }
    }

    // The check keeps the first failure even if a caller reports another one. The task number is
    // added here so that the individual messages need not carry it.
    void fail(int number, const std::string& what) {
        if (failure_) return;
        failure_ = LoadError{number, kSource, what + " (Task " + std::to_string(taskNumber_) + ")", 0};
    }

private:
    xml::Node task_;
    int taskNumber_;
    std::optional<LoadError> failure_;
};

// The order decides which failure is reported when a task has several: a missing name hides a bad
// flag. Fields after the failing one keep the values the new record started with.
void ReadTask(TaskFieldReader& reader, TaskRecord& record) {
    if (auto v = reader.text(std::string(names::kName))) record.Name = std::move(*v);
    if (auto v = reader.text(std::string(names::kExe))) record.Exe = std::move(*v);
    if (auto v = reader.text(std::string(names::kParam))) record.Param = std::move(*v);
    reader.convert(std::string(names::kVisible), ParseSwitch, record.Visible);
    reader.convert(std::string(names::kType), ParseInt32, record.Type);
    reader.convert(std::string(names::kFlag), ParseInt32, record.Flag);
    reader.convert(Path(names::kInterval, names::kSec), ParseInt16, record.IntervalSec);
    reader.convert(Path(names::kInterval, names::kMin), ParseInt16, record.IntervalMin);
    reader.convert(Path(names::kInterval, names::kHour), ParseInt16, record.IntervalHour);
    reader.convert(Path(names::kStart, names::kSec), ParseInt16, record.StartSec);
    reader.convert(Path(names::kStart, names::kMin), ParseInt16, record.StartMin);
    reader.convert(Path(names::kStart, names::kHour), ParseInt16, record.StartHour);
    reader.convert(Path(names::kStop, names::kSec), ParseInt16, record.StopSec);
    reader.convert(Path(names::kStop, names::kMin), ParseInt16, record.StopMin);
    reader.convert(Path(names::kStop, names::kHour), ParseInt16, record.StopHour);
    reader.days(record.RunDays);
    record.Fired = false;
}

}  // namespace

// Records are appended and the table is not cleared first. An unreadable file or an empty task
// list leaves it untouched, but after a bad task the earlier records and the partly filled one are
// still in it, so callers must look at the status before using the table.
TaskListRead ReadTaskList(const std::filesystem::path& configFile, TaskTable& table) {
    xml::Document document;
    if (!document.load(configFile)) return {TaskListStatus::FileUnreadable, {}};
    const auto tasks = document.selectNodes(names::kTaskPath);
    if (tasks.empty()) return {TaskListStatus::NoTasks, {}};

    table.reserve(table.size() + tasks.length());
    int taskNumber = 0;
    for (const auto task : tasks) {
        table.emplace_back();
        // Counted from 1, so the number in an error message matches the position of the task in
        // the file.
        TaskFieldReader reader(task, ++taskNumber);
        ReadTask(reader, table.back());
        if (reader.failure()) return {TaskListStatus::BadTask, *reader.failure()};
    }
    return {TaskListStatus::Loaded, {}};
}

// Gives an empty string for a successful read. The error field is used only for BadTask, the one
// status for which ReadTaskList fills it.
std::string TaskListFailureMessage(const TaskListRead& read, const std::filesystem::path& configFile,
                                   const std::string& appTitle, const std::string& exeName) {
    switch (read.status) {
        case TaskListStatus::FileUnreadable:
            return ServiceStrings().text(ServiceText::FileNotLoaded) + configFile.string() + "\"";
        case TaskListStatus::NoTasks: return ServiceStrings().text(ServiceText::TaskListEmpty);
        case TaskListStatus::BadTask: return GetErrorReport(read.error, appTitle, exeName);
        case TaskListStatus::Loaded: break;
    }
    return {};
}

}  // namespace plandrel
