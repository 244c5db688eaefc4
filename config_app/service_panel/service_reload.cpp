/*
 * Checks for a reload before requesting one, so a unit without it is never asked, and folds both
 * refusals into false.
 */
#include "config_app/service_panel/service_reload.h"

#include "config_app/service_panel/service_control_functions.h"
#include "platform/systemd/systemd_service_manager.h"

namespace plandrel {

bool ReloadWhereOffered(ServiceControlFunctions& functions, const std::string& name) {
    const std::string unit = ServiceControlFunctions::UnitName(name);
    if (!functions.manager().CanReload(unit)) return false;
    return functions.manager().ReloadUnit(unit).ok();
}

}  // namespace plandrel
