#pragma once
#include <QString>

namespace plandrel {

// The window's own settings, part of the settings model: the page shown, the two menu
// switches and how the start-up update check reports.
struct ConfigState {
    QString LastWindow;  // "frmTaskList", "frmMessage", "frmLog"; empty until a page shows
    bool ToolTipsEnabled = false;
    bool AutoUpdateEnabled = false;
    bool QuietUpdateCheck = false;
};

}  // namespace plandrel
