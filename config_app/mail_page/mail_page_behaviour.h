#pragma once
// Connects the message settings page's commands to the window (see MailSettingsEditor).

namespace plandrel {

class MainWindow;
class MailSettingsEditor;

MailSettingsEditor& AttachMailSettings(MainWindow& window);

}  // namespace plandrel
