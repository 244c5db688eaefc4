#pragma once
// Draws a line of lstWatchTasks as the task's name followed, in a quieter colour, by a
// summary of its schedule and the next time the service will run it. The line's text stays
// the bare name, which is what the task commands compare.

#include <functional>

#include <QStyledItemDelegate>

#include "common/clock.h"
#include "common/config_model.h"

class QListWidget;

namespace plandrel {

// "alle 00:10:00, werktags · nächster Lauf: Mi 16.12. 09:10:00" (or "· läuft nicht").
QString ScheduleLine(const ConfigTask& task, const LocalMoment& now);

class TaskListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using EntryOfRow = std::function<const ConfigTask*(int row)>;
    using Now = std::function<LocalMoment()>;

    TaskListDelegate(EntryOfRow entryOfRow, Now now, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Installs the delegate on `list` and repaints it every half minute, so the next run
    // moves on while the window stays open.
    static void install(QListWidget* list, EntryOfRow entryOfRow, Now now);

private:
    EntryOfRow entryOfRow_;
    Now now_;
};

}  // namespace plandrel
