/*
 * Draws the schedule and the last run behind each task's name. The base class paints the name, and
 * paint then fills the space to its right with two texts: a quiet one for schedule and last start,
 * and the outcome, which may be red. Nothing is cached, so a repaint of the viewport is enough to
 * bring the text up to date.
 */
#include "config_app/task_page/task_list_delegate.h"

#include <QDate>
#include <QTime>
#include <QListView>
#include <QPainter>
#include <QTimer>

#include "common/schedule_preview.h"
#include "common/config_model.h"
#include "resources/config_text.h"

namespace plandrel {

QString ScheduleLine(const ConfigTask& record, const LocalMoment& now) {
    const auto& texts = ConfigStrings();
    QString line = QString::fromStdString(ScheduleSummary(record, SharedStrings()));
    const auto next = NextRun(record, now);
    if (!next) return line + texts.qtext(ConfigText::NotRunning);
    // next->day counts days from 1 January 1970, so 1 is 2 January; secondOfDay 33000 gives
    // 09:10:00.
    const QDate date = QDate(1970, 1, 1).addDays(next->day);
    const QTime time = QTime(0, 0).addSecs(next->secondOfDay);
    const QString weekday = SharedStrings().qtext(WeekdayAbbreviation(static_cast<std::size_t>(next->weekday)));
    return line + texts.qtext(ConfigText::NextRun)
                      .arg(weekday, date.toString(QStringLiteral("dd.MM.")), time.toString(QStringLiteral("HH:mm:ss")));
}

TaskListDelegate::TaskListDelegate(const RecordListModel<ConfigTask>& tasks, Now now, QObject* parent)
    : QStyledItemDelegate(parent), tasks_(tasks), now_(std::move(now)) {}

void TaskListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // tasks_ is read by row number, which is valid only for an index of that very model.
    if (index.model() != &tasks_ || index.row() >= tasks_.rowCount()) return;
    const ConfigTask* entry = &tasks_.at(index.row());
    // An unread record has no dependable schedule, so only its name is drawn.
    if (entry->unread) return;

    QStyleOptionViewItem name = option;
    initStyleOption(&name, index);
    const int nameWidth = name.fontMetrics.horizontalAdvance(name.text);
    // Starts 18 pixels after the name and ends 4 before the edge; a long name can leave no room at
    // all.
    const QRect rest = option.rect.adjusted(nameWidth + 18, 0, -4, 0);
    if (rest.width() <= 0) return;

    const std::optional<TaskHealthLine> health = healthOf_ ? healthOf_(entry->name) : std::nullopt;
    const QString quiet = ScheduleLine(*entry, now_()) + (health ? LastStartText(*health) : QString());
    const QString outcome = health ? OutcomeText(*health) : QString();

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor quietColour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
    painter->setPen(quietColour);
    const QString text = option.fontMetrics.elidedText(quiet, Qt::ElideRight, rest.width());
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, text);
    const QRect after = rest.adjusted(option.fontMetrics.horizontalAdvance(text), 0, 0, 0);
    // The outcome appears only if the quiet text fitted uncut. With 300 pixels of room and 220
    // used, it gets the remaining 80 and is shortened to them.
    if (!outcome.isEmpty() && text == quiet && after.width() > 0) {
        // Red stays readable on the selection's highlight too.
        painter->setPen(health->failed() ? QColor(selected ? 0xff8a80 : 0xc62828) : quietColour);
        painter->drawText(after, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(outcome, Qt::ElideRight, after.width()));
    }
    painter->restore();
}

void TaskListDelegate::install(QListView* list, const RecordListModel<ConfigTask>& tasks, Now now) {
    list->setItemDelegate(new TaskListDelegate(tasks, std::move(now), list));
    auto* refresh = new QTimer(list);
    // The next run depends on the clock, and no model signal comes as time passes, so the list
    // repaints every 30 seconds.
    refresh->setInterval(30000);
    QObject::connect(refresh, &QTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    refresh->start();
}

}  // namespace plandrel
