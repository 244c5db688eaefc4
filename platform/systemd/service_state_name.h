#pragma once
#include <string>
#include <string_view>

namespace plandrel {

// The panel and the account window speak of the service in the state names of the
// original design ("running", "startpend", "stoppend", "stopped"); systemd reports a
// unit's ActiveState. Unknown or unread states give "", which every caller treats as
// not running.
std::string ServiceStateName(std::string_view activeState);

}  // namespace plandrel
