/*
 * Draws a grey schedule summary with the next run behind each task's name in a list. For every
 * paint the delegate asks a callback for the row's entry and another for the current time,
 * converts the entry to a TaskRecord and formats the line from it. Nothing is cached, so a repaint
 * is enough to bring the text up to date, and install() sets up a timer that triggers one
 * regularly.
 */
#include "config_app/task_list_delegate.h"

#include <QDate>
#include <QListWidget>
#include <QPainter>
#include <QTimer>

#include "common/schedule_preview.h"
#include "common/task_record.h"

namespace plandrel {

// Copies field by field so that ScheduleSummary and NextRun, which are called with a TaskRecord,
// can work on a list entry. A schedule field left out here would keep its default and make the
// displayed line disagree with the entry.
TaskRecord RecordOfEntry(const TaskEntry& entry) {
    TaskRecord record;
    record.Name = entry.name;
    record.Exe = entry.exe;
    record.Param = entry.param;
    record.Visible = entry.visible;
    record.Type = entry.type;
    record.Flag = entry.flag;
    record.IntervalHour = entry.intervalHour;
    record.IntervalMin = entry.intervalMin;
    record.IntervalSec = entry.intervalSec;
    record.StartHour = entry.startHour;
    record.StartMin = entry.startMin;
    record.StartSec = entry.startSec;
    record.StopHour = entry.stopHour;
    record.StopMin = entry.stopMin;
    record.StopSec = entry.stopSec;
    record.RunDays = entry.days;
    return record;
}

QString ScheduleLine(const TaskEntry& entry, const LocalMoment& now) {
    const TaskRecord record = RecordOfEntry(entry);
    QString line = QString::fromStdString(ScheduleSummary(record));
    // Without a next run the line ends here, since there is no date or time to format.
    const auto next = NextRun(record, now);
    if (!next) return line + QStringLiteral(" · läuft nicht");
    // Indexed by next->weekday, so 0 must mean Monday.
    static const char* const weekdays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    // The day is a count from 1 January 1970: 0 gives "01.01." and 31 gives "01.02.".
    const QDate date = QDate(1970, 1, 1).addDays(next->day);
    const int s = next->secondOfDay;
    // Splits the second of the day into two-digit parts: 3723 is 3723 / 3600 = 1, 3723 / 60 % 60 =
    // 2 and 3723 % 60 = 3, shown as 01:02:03.
    return line + QStringLiteral(" · nächster Lauf: %1 %2 %3:%4:%5")
                      .arg(QString::fromLatin1(weekdays[next->weekday]), date.toString(QStringLiteral("dd.MM.")))
                      .arg(s / 3600, 2, 10, QLatin1Char('0'))
                      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

TaskListDelegate::TaskListDelegate(EntryOfRow entryOfRow, Now now, QObject* parent)
    : QStyledItemDelegate(parent), entryOfRow_(std::move(entryOfRow)), now_(std::move(now)) {}

void TaskListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The base class has already drawn the row, so a row without an entry still shows its normal
    // text.
    const TaskEntry* entry = entryOfRow_(index.row());
    if (entry == nullptr) return;

    // The option passed to paint() does not carry the item's text or its own font yet;
    // initStyleOption fills them into this copy, so the width is measured on what the base class
    // drew.
    QStyleOptionViewItem name = option;
    initStyleOption(&name, index);
    const int nameWidth = name.fontMetrics.horizontalAdvance(name.text);
    // Leaves an 18 pixel gap after the name and 4 pixels at the right edge. A long name can use up
    // the whole row, and then nothing is added.
    const QRect rest = option.rect.adjusted(nameWidth + 18, 0, -4, 0);
    if (rest.width() <= 0) return;

    // The painter is shared with the other rows, so the changed pen must be restored.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QString text = option.fontMetrics.elidedText(ScheduleLine(*entry, now_()), Qt::ElideRight, rest.width());
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

void TaskListDelegate::install(QListWidget* list, EntryOfRow entryOfRow, Now now) {
    // setItemDelegate does not take ownership; the list as parent deletes the delegate, and the
    // timer below as well.
    list->setItemDelegate(new TaskListDelegate(std::move(entryOfRow), std::move(now), list));
    auto* refresh = new QTimer(list);
    refresh->setInterval(30000);
    // An item view paints on its viewport, so that is the widget to update. Every 30 seconds the
    // visible rows are redrawn with a fresh time, even when no task changed.
    QObject::connect(refresh, &QTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    refresh->start();
}

}  // namespace plandrel
