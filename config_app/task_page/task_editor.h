#pragma once
// The task page's commands: the kind reaction of the task-type list, "Task hinzufügen",
// "Task editieren", "Task entfernen" and the browse button. They work on the page's
// controls and its task list. A task that could not be read is edited too, so that it can
// be repaired instead of only removed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QWidget>

#include "common/config_model.h"

namespace plandrel {

class MainWindow;
class TaskPage;
class NetworkComputerSource;
class ScheduleInputRules;
class RemovedTaskRecovery;
class UnreadFieldMarks;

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
    void ShowTask(const ConfigTask& entry);
    // The time groups `flag` switches on, with their switches; without a flag every group
    // whose three values are set, switches left alone.
    void ShowTimes(const ConfigTask& entry, std::optional<std::int32_t> flag);
    // A task config.xml holds but that could not be read: what can be read of it is shown,
    // the rest left empty and marked. False when nothing of it can be read.
    bool ShowUnreadTask(const UnreadRecord& unread);
    std::vector<QWidget*> FieldsOfElement(std::string_view element) const;

    MainWindow& window_;
    TaskPage& page_;
    std::unique_ptr<NetworkComputerSource> computers_;
    ScheduleInputRules* schedule_;
    RemovedTaskRecovery* recovery_;
    UnreadFieldMarks* marks_;
};

// True when a file (not a folder) of that path exists.
bool FileExists(const QString& path);

}  // namespace plandrel
