#pragma once
#include <string>
#include <vector>

namespace plandrel {

// The computer's name as the system reports it (gethostname), "" when it cannot.
std::string HostName();

// Every name that means this computer: the host name, its short form (up to the first
// dot) and the fully qualified name from the resolver (/etc/hosts first), without repeats.
std::vector<std::string> LocalHostNames();

}  // namespace plandrel
