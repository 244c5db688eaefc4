/*
 * Turns host states into journal text: a state's word comes from the service string table, and a
 * change line puts two such words, old state first, into one template.
 */
#include "service/host/host_state.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

std::string HostStateName(HostState state) {
    switch (state) {
    case HostState::Stopped: return ServiceStrings().text(ServiceText::HostStateStopped);
    case HostState::Starting: return ServiceStrings().text(ServiceText::HostStateStarting);
    case HostState::Running: return ServiceStrings().text(ServiceText::HostStateRunning);
    case HostState::Reloading: return ServiceStrings().text(ServiceText::HostStateReloading);
    case HostState::Stopping: return ServiceStrings().text(ServiceText::HostStateStopping);
    }
    // Reached only by a value outside the enumeration, for example one cast from an integer: 42 is
    // shown as "42".
    return std::to_string(static_cast<int>(state));
}

std::string HostStateChangeLine(HostState from, HostState to) {
    return FillPlaceholders(ServiceStrings().text(ServiceText::HostStateChanged), {HostStateName(from), HostStateName(to)});
}

}  // namespace plandrel
