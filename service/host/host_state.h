#pragma once
// Where the service host stands. Only Running runs tasks; every change is logged to the
// journal at debug priority, so `journalctl -p debug -u zorbex` tells how the service
// went through its start, reloads and stop.
//
//   Stopped -> Starting -> Running -> Stopping -> Stopped
//                  |          |  ^
//                  v          v  |
//               Stopped    Reloading
//
// A reload reads the new settings while the old task list stays armed; settings that
// cannot be used send it back to Running with the old list, usable ones replace it.

#include <string>

namespace plandrel {

enum class HostState {
    Stopped,    // no task list; also after a start that could not load one
    Starting,   // the start request reads the settings
    Running,    // task list loaded, timers armed, evaluating on the second
    Reloading,  // the new settings being read; then the old task list stops, the new one starts
    Stopping,   // a stop was asked for: no task starts any more
};

// The name the journal shows ("läuft").
std::string HostStateName(HostState state);
// The journal's debug line for a change ("Zustand läuft -> lädt neu").
std::string HostStateChangeLine(HostState from, HostState to);

}  // namespace plandrel
