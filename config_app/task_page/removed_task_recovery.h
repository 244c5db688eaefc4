#pragma once
// "Rückgängig" for the task list: a task taken out with "Task entfernen" stays here until
// the settings are saved, so a slip of the mouse does not cost a task. Each undo brings
// back the task removed last, at the line it came from.

#include <vector>

#include <QObject>

#include "common/config_model.h"

class QAction;

namespace plandrel {

class MainWindow;

class RemovedTaskRecovery : public QObject {
    Q_OBJECT
public:
    // Adds the command to the window (Ctrl+Z) and to the task list's context menu.
    explicit RemovedTaskRecovery(MainWindow& window);

    void remember(int row, const ConfigTask& entry);
    // Puts the task removed last back into the list and selects it; false when none is left.
    bool undo();
    // After a save the removed tasks are gone from config.xml too.
    void forget();
    bool empty() const { return removed_.empty(); }

private:
    struct Removed {
        int row;
        ConfigTask entry;
    };

    MainWindow& window_;
    std::vector<Removed> removed_;
    QAction* undoAction_;
};

}  // namespace plandrel
