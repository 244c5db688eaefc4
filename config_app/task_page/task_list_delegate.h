#pragma once
// Draws a line of lstWatchTasks as the task's name followed, in a quieter colour, by a
// summary of its schedule, its next run and, where known, its last start and result (a
// failure in red). The line's text stays the bare name, which is what the task commands
// compare; the whole line is the row's tooltip, and its part after the name the row's
// accessible description, so screen readers hear schedule, next run and result too.

#include <functional>
#include <optional>

#include <QFontMetrics>
#include <QStyledItemDelegate>

#include "common/clock.h"
#include "common/config_model.h"
#include "config_app/task_page/task_health_line.h"
#include "config_app/widgets/record_list_model.h"

class QListView;

namespace plandrel {

// "alle 00:10:00, werktags · nächster Lauf: 16.12.2026 09:10:00" (or "· läuft nicht").
// The next run is the service's when `health` comes from it; otherwise the schedule's own,
// and none for a task that only counts an interval: that count begins with the service.
QString ScheduleLine(const ConfigTask& task, const LocalMoment& now, const std::optional<TaskHealthLine>& health = {});

// What a line shows after the task's name.
struct TaskLineParts {
    QString quiet;    // schedule, next run, last start
    QString outcome;  // result or running pid; empty when none is known
    bool failed = false;
};

// The three texts of a line as they fit into `width` pixels: the outcome stays whole, the
// name gives way first (down to a few characters), then the quiet part.
struct TaskLineLayout {
    QString name;
    QString quiet;
    QString outcome;
};
inline constexpr int kNameGap = 18;  // between the name and what follows it
TaskLineLayout LayOutTaskLine(const QFontMetrics& metrics, int width, const QString& name, const TaskLineParts& parts);

class TaskListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Now = std::function<LocalMoment()>;
    using HealthOf = std::function<std::optional<TaskHealthLine>(const std::string& task)>;

    TaskListDelegate(const RecordListModel<ConfigTask>& tasks, Now now, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Installs the delegate on `list`, which shows `tasks`, gives the rows their tooltip and
    // description, and repaints it every half minute, so the next run moves on while the
    // window stays open.
    static void install(QListView* list, RecordListModel<ConfigTask>& tasks, Now now);

    // Where the runs of a task come from; none: they are not shown.
    void setHealthOf(HealthOf healthOf) { healthOf_ = std::move(healthOf); }
    TaskLineParts partsOf(const ConfigTask& task) const;

private:
    const RecordListModel<ConfigTask>& tasks_;
    Now now_;
    HealthOf healthOf_;
};

}  // namespace plandrel
