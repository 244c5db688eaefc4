#include "config_app/task_page/task_health_monitor.h"

#include <QTimer>

#include "common/shown_name.h"
#include "common/shown_time.h"

#include "config_app/log_page/log_table_model.h"
#include "config_app/task_page/service_control_link.h"
#include "platform/control/control_client.h"

namespace plandrel {

TaskHealthMonitor::TaskHealthMonitor(std::filesystem::path socket, const LogTableModel& log, QObject* parent)
    : QObject(parent), log_(log), control_(new ServiceControlLink(std::move(socket), this)) {
    connect(&log_, &QAbstractItemModel::modelReset, this, &TaskHealthMonitor::learnWholeLog);
    // New entries enter the grid at the top; in the file they follow the ones learnt.
    connect(&log_, &QAbstractItemModel::rowsInserted, this, &TaskHealthMonitor::learnSlice);
    learnWholeLog();
}

std::size_t TaskHealthMonitor::logSize() const { return log_.entries().size(); }

void TaskHealthMonitor::learnWholeLog() {
    fromLog_.Clear();
    learnt_ = 0;
    learnSlice();
}

// With 120,000 entries, the calls learn 50,000, 50,000 and 20,000, and changed() follows only the
// last. Entries that arrive meanwhile just move the end. sliceQueued_ keeps a call from
// rowsInserted from queuing a second timer.
void TaskHealthMonitor::learnSlice() {
    const CompactLog& entries = log_.entries();
    const std::size_t end = std::min(entries.size(), learnt_ + kLearnSlice);
    for (; learnt_ < end; ++learnt_) fromLog_.Note(entries.source(learnt_), entries.msg(learnt_), learnt_);
    if (learnt_ < entries.size()) {
        if (sliceQueued_) return;
        sliceQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            sliceQueued_ = false;
            learnSlice();
        });
        return;
    }
    emit changed();
}

void TaskHealthMonitor::refresh() {
    // asking_ is cleared only by the answer, which ask() delivers even when there is no socket.
    if (asking_) return;
    asking_ = true;
    control_->ask(ControlRequest{"list", {}}, kListLimit, [this](const ControlAnswer& answer) {
        asking_ = false;
        takeAnswer(answer);
    });
}

void TaskHealthMonitor::takeAnswer(const ControlAnswer& answer) {
    // Cleared for a failed answer too, so lineOf returns to the log instead of showing an old pid.
    fromService_.clear();
    if (answer.notAllowed()) {
        link_ = Link::NotAllowed;
    } else if (answer.reply && answer.reply->ok) {
        link_ = Link::Connected;
        for (const TaskStatus& task : answer.tasks) fromService_.emplace(task.name, task);
    } else {
        link_ = Link::NotRunning;
    }
    emit changed();
}

std::optional<TaskHealthLine> TaskHealthMonitor::lineOf(const std::string& task) const {
    // While the service answers, what it says of a task it runs is the whole truth.
    if (const auto known = fromService_.find(ShownName(task)); known != fromService_.end())
        return LineOfStatus(known->second);
    // Without it, and for a task added but not saved yet, the log remembers.
    const auto* record = fromLog_.Find(task);
    if (!record) return std::nullopt;
    TaskHealthLine line;
    if (record->lastStart) {
        const std::string_view time = log_.entries().time(*record->lastStart);
        line.lastStart = QString::fromStdString(ShownTimeOfLogText(time).value_or(std::string(time)));
    }
    line.lastResult = record->lastResult;
    return line;
}

}  // namespace plandrel
