#include "config_app/task_page/task_list_delegate.h"

#include <QDate>
#include <QTime>
#include <QListWidget>
#include <QPainter>
#include <QTimer>

#include "common/schedule_preview.h"
#include "common/config_model.h"
#include "resources/config_text.h"

namespace plandrel {

QString ScheduleLine(const ConfigTask& record, const LocalMoment& now) {
    const auto& texts = ConfigStrings();
    QString line = QString::fromStdString(ScheduleSummary(record, texts));
    const auto next = NextRun(record, now);
    if (!next) return line + texts.qtext(ConfigText::NotRunning);
    const QDate date = QDate(1970, 1, 1).addDays(next->day);
    const QTime time = QTime(0, 0).addSecs(next->secondOfDay);
    const QString weekday = texts.qtext(WeekdayAbbreviation(static_cast<std::size_t>(next->weekday)));
    return line + texts.qtext(ConfigText::NextRun)
                      .arg(weekday, date.toString(QStringLiteral("dd.MM.")), time.toString(QStringLiteral("HH:mm:ss")));
}

TaskListDelegate::TaskListDelegate(EntryOfRow entryOfRow, Now now, QObject* parent)
    : QStyledItemDelegate(parent), entryOfRow_(std::move(entryOfRow)), now_(std::move(now)) {}

void TaskListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const ConfigTask* entry = entryOfRow_(index.row());
    if (entry == nullptr || entry->unread) return;

    QStyleOptionViewItem name = option;
    initStyleOption(&name, index);
    const int nameWidth = name.fontMetrics.horizontalAdvance(name.text);
    const QRect rest = option.rect.adjusted(nameWidth + 18, 0, -4, 0);
    if (rest.width() <= 0) return;

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QString text = option.fontMetrics.elidedText(ScheduleLine(*entry, now_()), Qt::ElideRight, rest.width());
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

void TaskListDelegate::install(QListWidget* list, EntryOfRow entryOfRow, Now now) {
    list->setItemDelegate(new TaskListDelegate(std::move(entryOfRow), std::move(now), list));
    auto* refresh = new QTimer(list);
    refresh->setInterval(30000);
    QObject::connect(refresh, &QTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    refresh->start();
}

}  // namespace plandrel
