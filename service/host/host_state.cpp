#include "service/host/host_state.h"

namespace plandrel {

const char* HostStateName(HostState state) {
    switch (state) {
    case HostState::Stopped: return "stopped";
    case HostState::Starting: return "starting";
    case HostState::Running: return "running";
    case HostState::Reloading: return "reloading";
    case HostState::Stopping: return "stopping";
    }
    return "unknown";
}

}  // namespace plandrel
