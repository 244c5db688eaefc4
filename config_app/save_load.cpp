#include "config_app/save_load.h"

#include "config_app/frm_main.h"

namespace plandrel {

// The file model of config.xml is on its way; until it lands nothing is read or written.
void LoadSettings(FrmMain&) {}

bool SaveSettings(FrmMain&) { return true; }

}  // namespace plandrel
