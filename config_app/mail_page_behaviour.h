#pragma once
// Connects the message settings page's commands to the window (see MailSettingsEditor).

namespace plandrel {

class FrmMain;
class MailSettingsEditor;

MailSettingsEditor& AttachMailSettings(FrmMain& window);

}  // namespace plandrel
