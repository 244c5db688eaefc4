#pragma once
#include "common/config_model.h"

namespace plandrel {

class MainWindow;

// The whole config.xml content as the window holds it now: front settings from the editor
// controls and the two switches, the server list from MailServers (one per line of
// lstServerList), the receivers from their list box, the tasks from Tasks.
ConfigModel ModelFromWindow(MainWindow& window);

}  // namespace plandrel
