#include "config_app/task_page/removed_task_recovery.h"

#include <algorithm>

#include <QAction>
#include <QListWidget>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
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
    QListWidget* list = window.taskPage().lstWatchTasks;
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addAction(undoAction_);
    connect(undoAction_, &QAction::triggered, this, [this] { undo(); });
}

void RemovedTaskRecovery::remember(int row, const ConfigTask& entry) {
    removed_.push_back({row, entry});
    undoAction_->setEnabled(true);
}

bool RemovedTaskRecovery::undo() {
    if (removed_.empty()) return false;
    const Removed last = removed_.back();
    removed_.pop_back();
    undoAction_->setEnabled(!removed_.empty());

    auto& tasks = window_.state().Tasks;
    const int row = std::clamp(last.row, 0, static_cast<int>(tasks.size()));
    tasks.insert(tasks.begin() + row, last.entry);
    QListWidget* list = window_.taskPage().lstWatchTasks;
    list->insertItem(row, QString::fromStdString(last.entry.name));
    list->setCurrentRow(row);
    window_.setChangedStatus();
    return true;
}

void RemovedTaskRecovery::forget() {
    removed_.clear();
    undoAction_->setEnabled(false);
}

}  // namespace plandrel
