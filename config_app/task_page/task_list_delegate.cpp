#include "config_app/task_page/task_list_delegate.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "common/next_decision.h"
#include "common/schedule.h"
#include "common/schedule_preview.h"
#include "common/shown_time.h"
#include "common/config_model.h"
#include "common/control_protocol.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// The next run as `zorbex --list` tells it without a service; empty when it would not run.
QString ScheduledNextRun(const ConfigTask& task, const LocalMoment& now) {
    const auto next = UnplannedNextRun(task, now);
    if (!next) return {};
    const std::time_t when = TimeOfMoment(*next);
    std::tm local{};
    localtime_r(&when, &local);
    return QString::fromStdString(ShownTime(local));
}

}  // namespace

QString ScheduleLine(const ConfigTask& record, const LocalMoment& now, const std::optional<TaskHealthLine>& health) {
    const QString line = QString::fromStdString(ScheduleSummary(record, SharedStrings()));
    if (health && health->fromService) return line + NextRunText(health->nextRun);
    if (CountsFromServiceStart(record)) return line;
    return line + NextRunText(ScheduledNextRun(record, now));
}

TaskLineLayout LayOutTaskLine(const QFontMetrics& metrics, int width, const QString& name, const TaskLineParts& parts) {
    const int quietWidth = metrics.horizontalAdvance(parts.quiet);
    const int outcomeWidth = metrics.horizontalAdvance(parts.outcome);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (nameWidth + kNameGap + quietWidth + outcomeWidth <= width) return {name, parts.quiet, parts.outcome};
    // A few characters of the name stay, so that the line can still be told apart.
    const int leastName = std::min(nameWidth, metrics.horizontalAdvance(QStringLiteral("MMMM…")));
    const int nameRoom = std::max(leastName, width - kNameGap - quietWidth - outcomeWidth);
    TaskLineLayout layout{metrics.elidedText(name, Qt::ElideRight, nameRoom), parts.quiet, parts.outcome};
    const int quietRoom = width - metrics.horizontalAdvance(layout.name) - kNameGap - outcomeWidth;
    layout.quiet = quietRoom > 0 ? metrics.elidedText(parts.quiet, Qt::ElideRight, quietRoom) : QString();
    return layout;
}

TaskListDelegate::TaskListDelegate(const RecordListModel<ConfigTask>& tasks, Now now, QObject* parent)
    : QStyledItemDelegate(parent), tasks_(tasks), now_(std::move(now)) {}

TaskLineParts TaskListDelegate::partsOf(const ConfigTask& task) const {
    const std::optional<TaskHealthLine> health = healthOf_ ? healthOf_(task.name) : std::nullopt;
    TaskLineParts parts;
    parts.quiet = ScheduleLine(task, now_(), health) + (health ? LastStartText(*health) : QString());
    if (health) {
        parts.outcome = OutcomeText(*health);
        parts.failed = health->failed();
    }
    return parts;
}

void TaskListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.model() != &tasks_ || index.row() >= tasks_.rowCount() || tasks_.at(index.row()).unread)
        return QStyledItemDelegate::paint(painter, option, index);
    const ConfigTask& entry = tasks_.at(index.row());

    QStyleOptionViewItem name = option;
    initStyleOption(&name, index);
    const TaskLineParts parts = partsOf(entry);
    const TaskLineLayout layout = LayOutTaskLine(option.fontMetrics, option.rect.width() - kNameGap - 4, name.text, parts);
    name.text = layout.name;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &name, painter, widget);

    const QRect rest = option.rect.adjusted(option.fontMetrics.horizontalAdvance(layout.name) + kNameGap, 0, -4, 0);
    if (rest.width() <= 0) return;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor quietColour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
    painter->setPen(quietColour);
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, layout.quiet);
    if (!layout.outcome.isEmpty()) {
        const QRect after = rest.adjusted(option.fontMetrics.horizontalAdvance(layout.quiet), 0, 0, 0);
        // Red stays readable on the selection's highlight too.
        painter->setPen(parts.failed ? QColor(selected ? 0xff8a80 : 0xc62828) : quietColour);
        painter->drawText(after, Qt::AlignVCenter | Qt::AlignLeft, layout.outcome);
    }
    painter->restore();
}

void TaskListDelegate::install(QListView* list, RecordListModel<ConfigTask>& tasks, Now now) {
    auto* delegate = new TaskListDelegate(tasks, std::move(now), list);
    list->setItemDelegate(delegate);
    tasks.setDescription([delegate = QPointer<TaskListDelegate>(delegate)](const ConfigTask& task) {
        if (!delegate) return QString();
        const TaskLineParts parts = delegate->partsOf(task);
        return parts.quiet + parts.outcome;
    });
    auto* refresh = new QTimer(list);
    refresh->setInterval(30000);
    QObject::connect(refresh, &QTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    refresh->start();
}

}  // namespace plandrel
