/*
 * Creates the mail settings editor and hooks it into the window's commands. The window is passed
 * as its Qt parent, so the returned reference is valid only while the window exists.
 */
#include "config_app/mail_page_behaviour.h"

#include "config_app/frm_mail_settings.h"
#include "config_app/frm_main.h"
#include "config_app/mail_settings_editor.h"

namespace plandrel {

MailSettingsEditor& AttachMailSettings(FrmMain& window) {
    auto* editor = new MailSettingsEditor(&window.mailPage(), window.state().MailServers, window.dialogs(),
                                          [&window] { window.SetChangedStatus(); }, MailTestPorts{}, &window);
    // The command keeps a bare pointer to the editor, so it must not run after the editor is gone.
    window.commands().smtpAuthReaction = [editor] { editor->ChkSmtpAuthReaction(); };
    return *editor;
}

}  // namespace plandrel
