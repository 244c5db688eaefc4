#pragma once
// Draws a line of lstWatchTasks as the task's name followed, in a quieter colour, by a
// summary of its schedule, the next time the service will run it and, where known, its last
// start and result (a failure in red). The line's text stays the bare name, which is what
// the task commands compare.

#include <functional>
#include <optional>

#include <QStyledItemDelegate>

#include "common/clock.h"
#include "common/config_model.h"
#include "config_app/task_page/task_health_line.h"
#include "config_app/widgets/record_list_model.h"

class QListView;

namespace plandrel {

// "alle 00:10:00, werktags · nächster Lauf: Mi 16.12. 09:10:00" (or "· läuft nicht").
QString ScheduleLine(const ConfigTask& task, const LocalMoment& now);

class TaskListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Now = std::function<LocalMoment()>;
    using HealthOf = std::function<std::optional<TaskHealthLine>(const std::string& task)>;

    TaskListDelegate(const RecordListModel<ConfigTask>& tasks, Now now, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Installs the delegate on `list`, which shows `tasks`, and repaints it every half
    // minute, so the next run moves on while the window stays open.
    static void install(QListView* list, const RecordListModel<ConfigTask>& tasks, Now now);

    // Where the last start and result of a task come from; none: they are not shown.
    void setHealthOf(HealthOf healthOf) { healthOf_ = std::move(healthOf); }

private:
    const RecordListModel<ConfigTask>& tasks_;
    Now now_;
    HealthOf healthOf_;
};

}  // namespace plandrel
