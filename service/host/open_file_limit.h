#pragma once
// The service's own open-file limit: the soft limit raised to the hard one at start, so
// that many control callers and task pipes at once do not run it out of descriptors
// (the unit sets both to 65536; started by hand the soft one is often 1024).

namespace plandrel {

// False when the limit could not be read or set; the service then runs with what it has.
bool RaiseOpenFileLimit();

}  // namespace plandrel
