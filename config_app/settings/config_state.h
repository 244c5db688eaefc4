#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

namespace plandrel {

// One task of the task list as the editor keeps it. Entry i of ConfigState::Tasks belongs
// to line i of lstWatchTasks; the two always run parallel.
struct TaskEntry {
    std::string name;
    std::string exe;
    std::string param;
    std::int32_t type = 0;
    std::int16_t flag = 0;
    std::int16_t intervalSec = -1, intervalMin = -1, intervalHour = -1;
    std::int16_t startSec = -1, startMin = -1, startHour = -1;
    std::int16_t stopSec = -1, stopMin = -1, stopHour = -1;
    bool advanced = false;
    bool visible = false;
    std::array<bool, 7> days{};  // Monday first
    bool startSet = false;
    bool stopSet = false;
    bool intervalSet = false;

    bool operator==(const TaskEntry&) const = default;
};

// One mail server; entry i belongs to line i of lstServerList. The password is kept in
// plain text only here, in memory; config.xml holds its stored (encrypted) form.
struct MailServerEntry {
    bool authentify = false;
    std::string pwd;
    std::string usr;
    std::string servername;

    bool operator==(const MailServerEntry&) const = default;
};

// The program-wide settings state that is not held by a control. Receivers have no array:
// lstListOfRecievers holds them directly.
struct ConfigState {
    std::vector<TaskEntry> Tasks;
    std::vector<MailServerEntry> MailServers;
    QString LastWindow;  // "frmTaskList", "frmMessage", "frmLog"; empty until a page shows
    bool ToolTipsEnabled = false;
    bool AutoUpdateEnabled = false;
    bool QuietUpdateCheck = false;
};

}  // namespace plandrel
