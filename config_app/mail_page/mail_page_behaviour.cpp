/*
 * Creates the editor behind the mail page as a child of the window, which therefore deletes it,
 * and lets the window trigger its authentication reaction.
 */
#include "config_app/mail_page/mail_page_behaviour.h"

#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/mail_page/mail_settings_editor.h"

namespace plandrel {

MailSettingsEditor& AttachMailSettings(MainWindow& window) {
    auto* editor = new MailSettingsEditor(window.mailPage(), window.settings(), window.dialogs(),
                                          [&window] { window.setChangedStatus(); }, MailTestPorts{}, &window);
    window.commands().smtpAuthReaction = [editor] { editor->ChkSmtpAuthReaction(); };
    return *editor;
}

}  // namespace plandrel
