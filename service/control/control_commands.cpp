/*
 * Sends one request over the control socket and turns the answer into printed text and an exit
 * status. Both commands look first for a refused caller, then for a missing answer, and then at
 * what the reply says. Listing has a fallback: when no service is reached, the same kind of task
 * statuses is built from the configuration file and goes through the same table or JSON printing.
 * Running a task has none, since it needs the service. Listings go to setup.out and their notices
 * to setup.err, so the output can be piped on.
 */
#include "service/control/control_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/control_protocol.h"
#include "common/next_decision.h"
#include "common/shown_name.h"
#include "common/shown_time.h"
#include "common/string_table.h"
#include "common/task_health.h"
#include "common/task_outcome.h"
#include "platform/control/control_client.h"
#include "resources/service_entry_results.h"
#include "service/check/settings_check.h"
#include "service/control/scheduled_status.h"
#include "service/schedule/task_list_reader.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {

// What the configuration file alone tells: kind, schedule, next run.
std::vector<TaskStatus> StatusesFromConfig(const ControlCommandSetup& setup) {
    TaskTable table;
    // The result is not looked at here: ListTasks has already told why a file does not load. An
    // empty table leads to a listing without tasks.
    ReadTaskList(setup.configFile, table);
    // One moment serves all rows, so their next runs are reckoned from the same time. setup.clock
    // is null by default and must be set by a caller that can reach this fallback.
    const LocalMoment now = setup.clock->Now();
    std::vector<TaskStatus> statuses;
    statuses.reserve(table.size());
    for (const ConfigTask& record : table) {
        // A task without a next run keeps an empty value, which the table shows as "-".
        const auto next = UnplannedNextRun(record, now);
        statuses.push_back(ScheduledStatus(record, next ? std::optional<std::time_t>(TimeOfMoment(*next)) : std::nullopt));
    }
    return statuses;
}

// Counts UTF-8 characters by leaving out continuation bytes, whose top two bits are 10. "Müller"
// has 7 bytes; the second byte of "ü", 0xBC, gives 0x80 under the mask and is skipped, which
// leaves 6. Counting bytes would push the columns after an umlaut out of line.
std::size_t Characters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void PrintTable(std::FILE* out, const std::vector<TaskStatus>& tasks) {
    const auto& strings = ServiceStrings();
    std::vector<std::vector<std::string>> rows;
    rows.push_back({strings.text(ServiceText::ColumnName), strings.text(ServiceText::ColumnKind), strings.text(ServiceText::ColumnSchedule), strings.text(ServiceText::ColumnNextRun), strings.text(ServiceText::ColumnLastStart),
                    strings.text(ServiceText::ColumnLastResult), strings.text(ServiceText::ColumnPid)});
    // People read the table: times as quenrow shows them (JSON keeps ISO 8601).
    const auto shown = [](const std::optional<std::string>& iso) {
        if (!iso) return std::string("-");
        // A time that cannot be converted is shown as it came rather than dropped.
        return ShownTimeOfIso(*iso).value_or(*iso);
    };
    for (const auto& task : tasks)
        rows.push_back({task.name, task.kind, task.schedule, shown(task.nextRun), shown(task.lastStart),
                        ResultWords(task.lastResult), task.pid ? std::to_string(*task.pid) : "-"});
    // Sized by the heading row, so each task row must have exactly as many cells as there are
    // headings; one more would write past the end of widths.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Characters(row[c]));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads to the widest cell plus two spaces: in a column 10 wide, "Müller" gets 10 - 6 +
            // 2 = 6. The subtraction cannot go below zero, as widths holds the maximum over the
            // same rows. The last column gets no padding, so lines do not end in blanks.
            if (c + 1 < row.size()) line.append(widths[c] - Characters(row[c]) + 2, ' ');
        }
        text += line + "\n";
    }
    std::fputs(text.c_str(), out);
}

void PrintJson(std::FILE* out, const std::vector<TaskStatus>& tasks) {
    std::fputs(ToJsonLines(tasks).c_str(), out);
}

// A config.xml the service could not load is said, with why and where, whatever is listed.
// True when it was.
bool WarnOfUnloadableConfig(const ControlCommandSetup& setup) {
    // This looks at the task list alone, so an error in the mail settings is not told here. Of
    // several bad tasks the first is named.
    const auto error = TaskListError(setup.configFile);
    if (!error) return false;
    std::fprintf(setup.err, "%s\n%s\n", ServiceStrings().text(ServiceText::ListConfigNotLoaded).c_str(),
                 FindingLine(setup.configFile, *error).c_str());
    return true;
}

}  // namespace

int ListTasks(const ControlCommandSetup& setup, bool json) {
    const auto& strings = ServiceStrings();
    // JSON goes out as it came in.
    const ControlAnswer answer = AskService(setup.socketPath, {"list", {}}, std::chrono::seconds(5), json);
    // Tested before the reply, so that a refused caller gets status 77 and not the message about
    // an incomplete answer or a list from the file.
    if (answer.notAllowed()) {
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ControlNotPermitted).c_str());
        return kExitNotAllowed;
    }
    if (!answer.reply || !answer.reply->ok) {
        // A service that was reached is running, so neither the list from the file nor the status
        // for "no service" would be true here.
        if (answer.reached) {
            std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ServiceAnswerIncomplete).c_str());
            return 1;
        }
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ServiceNotRunningListFromConfig).c_str());
        // The return value does not matter on this path: the list from the file is printed either
        // way, after the notice.
        WarnOfUnloadableConfig(setup);
        const auto tasks = StatusesFromConfig(setup);
        json ? PrintJson(setup.out, tasks) : PrintTable(setup.out, tasks);
        // The list has been printed, yet the status is 3, so a script can tell a list made from
        // the file from one the service gave.
        return kExitNoService;
    }
    // The tasks listed below come from the service's memory, not from the file. When the file no
    // longer loads, a second notice says so; the status stays 0 because the service did answer.
    if (WarnOfUnloadableConfig(setup))
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ListShowsRunningTasks).c_str());
    if (!json) {
        PrintTable(setup.out, answer.tasks);
        return 0;
    }
    std::fputs(answer.taskLines.c_str(), setup.out);
    return 0;
}

int RunTaskNow(const ControlCommandSetup& setup, const std::string& name, bool wait) {
    const auto& strings = ServiceStrings();
    // The answer comes once the outcome is known: a remote request or a log mail takes as
    // long as its servers do, a waited-for run as long as it runs.
    const auto limit = wait ? std::chrono::milliseconds(std::chrono::hours(24 * 366)) : std::chrono::milliseconds(std::chrono::minutes(10));
    // The name is used in two forms: NameToAskFor gives the one sent to the service, ShownName
    // further down the one printed in messages.
    ControlRequest request{"run", NameToAskFor(name)};
    request.wait = wait;
    // With `wait` the limit is 24 * 366 = 8784 hours, a whole year; without it, ten minutes.
    const ControlAnswer answer = AskService(setup.socketPath, request, limit);
    if (answer.notAllowed()) {
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ControlNotPermitted).c_str());
        return kExitNotAllowed;
    }
    // Tested before the missing reply: an unreached service leaves no reply either, and would
    // otherwise be told as an incomplete answer with status 1 instead of 3.
    if (!answer.reached) {
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ServiceNotRunning).c_str());
        return kExitNoService;
    }
    if (!answer.reply) {
        std::fprintf(setup.err, "%s\n", strings.text(ServiceText::ServiceAnswerIncomplete).c_str());
        return 1;
    }
    const ControlReply& reply = *answer.reply;
    const std::string shown = ShownName(name);
    // The two errors with a message and, here, a status of their own are picked out first; other
    // failures fall through to the general text at the end.
    if (reply.error == kErrorUnknownTask) {
        std::fprintf(setup.err, "%s\n", FillPlaceholders(strings.text(ServiceText::NoTaskWithName), {shown}).c_str());
        return kExitNoSuchTask;
    }
    // The service stopped while the run was being waited for, so there is no verdict to pass on,
    // and the status is 1 as for a run that failed.
    if (reply.error == kErrorServiceStopped) {
        std::fprintf(setup.err, "%s\n", FillPlaceholders(strings.text(ServiceText::RunWaitEndedByStop), {shown}).c_str());
        return 1;
    }
    if (reply.ok) {
        // An ok reply stands for a run that ended well as much as for one merely started or
        // accepted. The outcome word tells them apart, so a start is not reported as a success.
        const bool ended = reply.outcome == OutcomeWord(OutcomeKind::Success);
        const std::string text = FillPlaceholders(strings.text(ended ? ServiceText::RunEndedWell : ServiceText::TaskStarted), {shown});
        // The verdict of a waited-for run goes where its failures would.
        std::fprintf(wait ? setup.err : setup.out, "%s\n", text.c_str());
        return 0;
    }
    // Not run as asked: the entry's text, or when it has none the outcome's word.
    const std::string text = !reply.text.empty() ? reply.text
                                                 : FillPlaceholders(strings.text(ServiceText::RunNotDone), {shown, reply.outcome.empty() ? reply.error : reply.outcome});
    // When the reply has neither a text nor an outcome, its error word fills that place in the
    // message.
    std::fprintf(setup.err, "%s\n", text.c_str());
    return 1;
}

void PrintUsage(std::FILE* out) {
    const auto& strings = ServiceStrings();
    // Printed in this order, one line for each entry, so a new option shows up in the help once
    // its text is added here.
    constexpr ServiceText kUsage[] = {ServiceText::UsageLine,    ServiceText::UsageInstall, ServiceText::UsageUninstall,
                                      ServiceText::UsageList,    ServiceText::UsageRun,     ServiceText::UsageRunWait,
                                      ServiceText::UsageCheck,   ServiceText::UsageMetricsDir,
                                      ServiceText::UsageNoOption};
    for (const ServiceText line : kUsage) std::fprintf(out, "%s\n", strings.text(line).c_str());
}

}  // namespace plandrel
