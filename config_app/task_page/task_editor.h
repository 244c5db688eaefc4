#pragma once
// The task page's commands: the kind reaction of the task-type list, "Task hinzufügen",
// "Task editieren", "Task entfernen" and the browse button. They work on the page's
// controls and its task list.

#include <memory>

#include <QObject>
#include <QString>

#include "common/config_model.h"

namespace plandrel {

class MainWindow;
class TaskPage;
class NetworkComputerSource;
class ScheduleInputRules;
class RemovedTaskRecovery;

class TaskEditor : public QObject {
    Q_OBJECT
public:
    // The computer picker lists the local network through `computers`.
    TaskEditor(MainWindow& window, std::unique_ptr<NetworkComputerSource> computers);
    ~TaskEditor() override;

    void KindReaction();
    void AddCommand();
    void EditCommand();
    void RemoveCommand();
    void BrowseCommand();

    bool ValidateTaskInput();
    // Appends the task the fields describe to the list.
    void AppendTaskRecord();

    ScheduleInputRules& schedule() { return *schedule_; }

private:
    bool AskToChangeServiceAccount(bool withIcon);
    ConfigTask TaskFromFields() const;
    void ClearFields();

    MainWindow& window_;
    TaskPage& page_;
    std::unique_ptr<NetworkComputerSource> computers_;
    ScheduleInputRules* schedule_;
    RemovedTaskRecovery* recovery_;
};

// True when a file (not a folder) of that path exists.
bool FileExists(const QString& path);

}  // namespace plandrel
