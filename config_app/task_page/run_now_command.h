#pragma once
// "Jetzt ausführen": asks the running service to run the task selected in lstWatchTasks now,
// exactly as its timer would, from the toolbar or the task list's context menu. Without a
// service that takes the order the command is disabled and its tip says why; a refusal is
// shown with its reason.

#include <chrono>
#include <optional>

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace plandrel {

class MainWindow;
class TaskHealthMonitor;
struct ControlAnswer;

class RunNowCommand : public QObject {
    Q_OBJECT
public:
    // The service answers once the start's outcome is known: a document's opener has 5 s
    // to tell it, a remote request as long as ssh takes to be accepted.
    static constexpr std::chrono::milliseconds kRunLimit{15000};

    // Takes the toolbar's button "RunNow" and gives lstWatchTasks its context menu.
    RunNowCommand(MainWindow& window, TaskHealthMonitor& monitor);

    void run();
    QAction* action() const { return action_; }

private:
    void updateState();
    std::optional<QString> selectedTask() const;

    MainWindow& window_;
    TaskHealthMonitor& monitor_;
    QAction* action_;
    QMenu* menu_;
};

// What to tell the user when the service did not start `task`; nothing when it did.
std::optional<QString> RunRefusalText(const QString& task, const ControlAnswer& answer);

}  // namespace plandrel
