#include "config_app/page_behaviours.h"

#include <memory>

#include "config_app/event_log_source.h"
#include "config_app/frm_main.h"
#include "config_app/log_page_behaviour.h"
#include "config_app/mail_page_behaviour.h"
#include "config_app/task_editor.h"
#include "platform/network_computers.h"

namespace plandrel {

// One line per page module. The window's generic change tracking (change_tracking.cpp)
// already marks every edit of a field, box or list choice as an unsaved change.
void AttachPageBehaviours(FrmMain& window) {
    new TaskEditor(window, std::make_unique<LocalNetworkComputerSource>());
    AttachMailSettings(window);
    AttachLogViewer(window, MakeEventLogSource());
}

}  // namespace plandrel
