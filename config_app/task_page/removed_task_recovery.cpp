/*
 * Keeps removed tasks on a stack, each with the row it was taken from, and puts them back in
 * reverse order. The undo action is enabled exactly while the stack holds something, so
 * remember(), undo() and forget() each update it after changing the stack.
 */
#include "config_app/task_page/removed_task_recovery.h"

#include <algorithm>

#include <QAction>
#include <QListView>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/list_selection.h"
#include "resources/config_text.h"

namespace plandrel {

RemovedTaskRecovery::RemovedTaskRecovery(MainWindow& window) : QObject(&window), window_(window) {
    undoAction_ = new QAction(ConfigStrings().qtext(ConfigText::Undo), &window);
    undoAction_->setObjectName(QStringLiteral("mnuUndoRemove"));
    undoAction_->setShortcut(QKeySequence::Undo);
    // Ctrl+Z in a text field stays that field's own undo.
    undoAction_->setShortcutContext(Qt::WindowShortcut);
    undoAction_->setEnabled(false);
    window.addAction(undoAction_);
    QListView* list = window.taskPage().lstWatchTasks;
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same action also belongs to the window, so one enabled state serves the shortcut and the
    // menu.
    list->addAction(undoAction_);
    connect(undoAction_, &QAction::triggered, this, [this] { undo(); });
}

void RemovedTaskRecovery::remember(int row, const ConfigTask& entry) {
    removed_.push_back({row, entry});
    undoAction_->setEnabled(true);
}

bool RemovedTaskRecovery::undo() {
    if (removed_.empty()) return false;
    // A copy, because pop_back() destroys the element.
    const Removed last = removed_.back();
    removed_.pop_back();
    undoAction_->setEnabled(!removed_.empty());

    TaskPage& page = window_.taskPage();
    // The list may have shrunk since the removal. With row 5 remembered and 3 tasks left, the task
    // goes to row 3, the end; rowCount() itself is a valid insert position.
    const int row = std::clamp(last.row, 0, page.tasks->rowCount());
    page.tasks->insert(row, last.entry);
    SelectRow(page.lstWatchTasks, row);
    // Bringing a task back is a change to the settings too and has to be saved.
    window_.setChangedStatus();
    return true;
}

void RemovedTaskRecovery::forget() {
    removed_.clear();
    undoAction_->setEnabled(false);
}

}  // namespace plandrel
