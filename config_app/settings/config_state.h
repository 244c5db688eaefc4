#pragma once
#include <QString>

namespace plandrel {

// The program-wide settings state that is not held by a control or a list's model (the
// tasks, mail servers and receivers are held by their lists).
struct ConfigState {
    QString LastWindow;  // "frmTaskList", "frmMessage", "frmLog"; empty until a page shows
    bool ToolTipsEnabled = false;
    bool AutoUpdateEnabled = false;
    bool QuietUpdateCheck = false;
};

}  // namespace plandrel
