#include "config_app/main_window/page_behaviours.h"

#include <memory>

#include "config_app/log_page/event_log_source.h"
#include "config_app/main_window/main_window.h"
#include "config_app/log_page/log_page_behaviour.h"
#include "config_app/mail_page/mail_page_behaviour.h"
#include "config_app/task_page/task_editor.h"
#include "config_app/task_page/task_health_behaviour.h"
#include "platform/network/network_computers.h"

namespace plandrel {

// One line per page module. The window's generic change tracking (change_tracking.cpp)
// already marks every edit of a field, box or list choice as an unsaved change.
void AttachPageBehaviours(MainWindow& window) {
    new TaskEditor(window, std::make_unique<LocalNetworkComputerSource>());
    AttachMailSettings(window);
    AttachTaskHealth(window, AttachLogViewer(window, MakeEventLogSource()));
}

}  // namespace plandrel
