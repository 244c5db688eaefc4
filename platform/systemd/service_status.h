#pragma once
#include <string>

namespace plandrel {

// What can honestly be said about the installed service: the panel must not call a
// service "inactive" that it could not even ask about.
struct ServiceStatus {
    enum class Kind {
        Running,       // systemd runs the unit
        Stopped,       // installed, not running (also while starting or stopping)
        NotInstalled,  // systemd has no unit file for it
        Unreachable,   // no system bus, or no systemd on it: reason says why
    };
    Kind kind = Kind::Unreachable;
    std::string stateName;  // the state name for Running and Stopped ("running", "startpend", ...)
    std::string reason;     // the bus's or systemd's error text for Unreachable
};

}  // namespace plandrel
