/*
 * Puts a save to the user when the service refuses its bytes, and words the service's findings for
 * that question. Findings carry line numbers, so the bytes are parsed again to learn where each
 * task starts, and a finding is credited to the last task starting at or before its line.
 */
#include "config_app/settings/save_check_question.h"

#include <optional>

#include "common/config_names.h"
#include "common/string_table.h"
#include "config_app/widgets/message_text.h"
#include "common/xml_document.h"
#include "config_app/main_window/main_window.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

struct TaskStart {
    int line;
    std::string name;
};

// The first line of every task in the bytes, in file order.
std::vector<TaskStart> TaskStarts(const std::string& bytes) {
    std::vector<TaskStart> starts;
    xml::Document doc;
    // Bytes that do not parse give an empty list, and the findings are then shown without task
    // names.
    if (!doc.loadXML(bytes)) return starts;
    for (const xml::Node task : doc.selectNodes(config_names::kTaskPath)) {
        const xml::Node name = task.selectSingleNode(config_names::kName);
        // A task without a name is kept with an empty one, so its lines are not credited to the
        // task before it.
        starts.push_back({xml::PositionIn(bytes, task.sourceOffset()).line, name.isNothing() ? std::string() : name.text()});
    }
    return starts;
}

// The task a line lies in. The task list closes the file, so a line after a task's start
// belongs to it or to a later one.
std::optional<std::string> TaskAt(const std::vector<TaskStart>& starts, int line) {
    std::optional<std::string> found;
    for (const TaskStart& start : starts) {
        if (start.line > line) break;
        found = start.name;
    }
    return found;
}

}  // namespace

std::string DescribeFindings(const std::string& bytes, const std::vector<ServiceFinding>& findings) {
    const std::vector<TaskStart> starts = TaskStarts(bytes);
    std::string lines;
    for (const ServiceFinding& finding : findings) {
        // A line of 0 or less names no place, so the finding's text stands alone.
        const std::optional<std::string> task = finding.line > 0 ? TaskAt(starts, finding.line) : std::nullopt;
        const std::string line =
            task ? FillPlaceholders(ConfigStrings().text(ConfigText::RefusedInTask), {*task, finding.text}) : finding.text;
        lines += (lines.empty() ? "" : "\n") + line;
    }
    return lines;
}

bool ServiceTakesOrUserInsists(MainWindow& window, const std::string& bytes) {
    const auto refusal = ServiceRefusal(window.programDirectory(), bytes);
    if (!refusal) return true;
    const QString question = MessageText(ConfigText::SaveRefusedByService).arg(QString::fromStdString(DescribeFindings(bytes, *refusal)));
    return window.dialogs().message(&window, question, MsgIcon::Error,
                                    MsgButtons::YesNoDefaultNo) == MsgAnswer::Yes;
}

}  // namespace plandrel
