/*
 * Runs the start command's two save questions against the window, each shown only when there is
 * something to save.
 */
#include "config_app/service_panel/service_panel_placeholder.h"

#include <QLineEdit>

#include "common/string_table.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

void ServicePanelPlaceholder::startServiceCommand() {
    window_.setSaveButtonArmed(true, true);
    // An empty task name skips the box, and No simply moves on to the next question.
    if (!window_.taskPage().txtTaskName->text().isEmpty() &&
        window_.dialogs().message(&window_, ConfigStrings().qtext(ConfigText::SaveNewTaskQuestion), MsgIcon::None,
                                  MsgButtons::YesNo) == MsgAnswer::Yes) {
        PageCommands::run(window_.commands().addTask);
    }
    // Must follow the task question: only then are changes left by addTask offered for saving too.
    if (window_.unsavedChanges().hasChanged() &&
        window_.dialogs().message(&window_, ConfigStrings().qtext(ConfigText::SaveChangesQuestion), MsgIcon::None,
                                  MsgButtons::YesNo) == MsgAnswer::Yes) {
        window_.saveCommand();
    }
    // Starting the service is the service panel's part; this placeholder starts nothing.
}

}  // namespace plandrel
