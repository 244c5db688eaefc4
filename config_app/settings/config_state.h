#pragma once
#include <vector>

#include <QString>

#include "common/config_model.h"

namespace plandrel {

// The program-wide settings state that is not held by a control. Receivers have no array:
// lstListOfRecievers holds them directly.
struct ConfigState {
    // Entry i belongs to line i of lstWatchTasks. Passwords (of the mail servers, which the
    // message page's list holds) are kept in plain text only in memory; config.xml holds
    // their stored (enciphered) form.
    std::vector<ConfigTask> Tasks;
    QString LastWindow;  // "frmTaskList", "frmMessage", "frmLog"; empty until a page shows
    bool ToolTipsEnabled = false;
    bool AutoUpdateEnabled = false;
    bool QuietUpdateCheck = false;
};

}  // namespace plandrel
