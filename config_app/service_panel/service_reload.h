#pragma once
#include <string>

namespace plandrel {

class ServiceControlFunctions;

// After a save: asks systemd to reload the service when its unit offers a reload
// (zorbex rereads config.xml on SIGHUP without ending the programs its tasks started).
// False when the unit has no reload or systemd refused it; the caller then restarts the
// service, and that stop reports what went wrong.
bool ReloadWhereOffered(ServiceControlFunctions& functions, const std::string& name);

}  // namespace plandrel
