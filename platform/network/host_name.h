#pragma once
#include <string>
#include <vector>

namespace plandrel {

// The computer's name as the system reports it (gethostname), "" when it cannot.
std::string HostName();

// Every name that means this computer: the host name and its short form (up to the first
// dot), and with `withCanonicalName` the fully qualified name from the resolver (which may
// ask the network's name service), without repeats.
std::vector<std::string> LocalHostNames(bool withCanonicalName);

}  // namespace plandrel
