#include "platform/systemd/service_state_name.h"

namespace plandrel {

std::string ServiceStateName(std::string_view activeState) {
    // A reloading service keeps running; a failed one is as stopped as an inactive one.
    if (activeState == "active" || activeState == "reloading") return "running";
    if (activeState == "activating") return "startpend";
    if (activeState == "deactivating") return "stoppend";
    if (activeState == "inactive" || activeState == "failed") return "stopped";
    return {};
}

}  // namespace plandrel
