/*
 * Lifts the soft descriptor limit to the hard one, which a process may do without extra
 * privileges.
 */
#include "service/host/open_file_limit.h"

#include <sys/resource.h>

namespace plandrel {

bool RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    // Equal limits leave nothing to raise and count as success.
    if (limit.rlim_cur == limit.rlim_max) return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace plandrel
