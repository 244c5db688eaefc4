/*
 * Handles a start command by settling unsaved work only, through two independent yes/no questions:
 * whether to add the task whose name is still in the task page, then whether to save. Answering No
 * to one skips just that step.
 */
#include "config_app/service_panel_placeholder.h"

#include <QLineEdit>

#include "common/string_table.h"
#include "config_app/cls_change.h"
#include "config_app/frm_main.h"
#include "config_app/frm_task_list.h"
#include "config_app/user_dialogs.h"

namespace plandrel {

void ServicePanelPlaceholder::startServiceCommand() {
    window_.setSaveButtonArmed(true, true);
    if (!window_.taskPage().txtTaskName->text().isEmpty() &&
        window_.dialogs().message(&window_, ConfigStrings().qtext(341), MsgIcon::None, MsgButtons::YesNo) ==
            MsgAnswer::Yes) {
        PageCommands::run(window_.commands().addTask);
    }
    // Evaluated only once the task question is settled, so a No there still leads to this check.
    if (window_.objChange().HasChanged() &&
        window_.dialogs().message(&window_, ConfigStrings().qtext(165), MsgIcon::None, MsgButtons::YesNo) ==
            MsgAnswer::Yes) {
        window_.SaveCommand();
    }
    // Starting the service is the service panel's part; this placeholder starts nothing.
}

}  // namespace plandrel
