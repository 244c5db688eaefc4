#pragma once
// Where the service host stands. Only Running runs tasks; every change is logged to the
// journal at debug priority, so `journalctl -p debug -u zorbex` tells how the service
// went through its start, reloads and stop.
//
//   Stopped -> Starting -> Running -> Stopping -> Stopped
//                  |          |  ^
//                  v          v  |
//               Stopped    Reloading -> Stopped (the new settings cannot be used)

#include <string>

namespace plandrel {

enum class HostState {
    Stopped,    // no task list; also after a start that could not load one
    Starting,   // the start request reads the settings
    Running,    // task list loaded, timers armed, evaluating on the second
    Reloading,  // the old task list is stopped, the new one being read
    Stopping,   // a stop was asked for: no task starts any more
};

// The name the journal shows ("läuft").
std::string HostStateName(HostState state);
// The journal's debug line for a change ("Zustand läuft -> lädt neu").
std::string HostStateChangeLine(HostState from, HostState to);

}  // namespace plandrel
