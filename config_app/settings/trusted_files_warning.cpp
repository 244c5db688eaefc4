#include "config_app/settings/trusted_files_warning.h"

#include <unistd.h>

#include "common/install_locations.h"
#include "common/string_table.h"
#include "common/trusted_files.h"
#include "config_app/main_window/main_window.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

void WarnAboutUntrustedFiles(MainWindow& window) {
    // The program cannot know the service account without asking systemd; the account it
    // runs as stands in for it (root, or the service account when started as that).
    const auto reasons = UntrustedSettingsFiles(ConfigDirectory(window.programDirectory()), {0, ::geteuid()});
    if (reasons.empty()) return;
    const QString text = ConfigStrings().qtext(ConfigText::SettingsWillNotRun) +
                         QString::fromStdString(UntrustedFilesMessage(reasons));
    window.dialogs().message(&window, text, MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace plandrel
