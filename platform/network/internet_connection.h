#pragma once
#include <string_view>

namespace plandrel {

// Whether this machine has a way out at all (a modem, a LAN or a proxy in the old
// wording). Asks the desktop's network information backend; without one, a usable
// default route counts as connected. Needs a running QCoreApplication.
bool IsInternetConnected();

// `ipv4Table` and `ipv6Table` in the layout of /proc/net/route and /proc/net/ipv6_route:
// true when either holds a default route that is up, not a reject route, and not on
// the loopback device.
bool HasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table);

}  // namespace plandrel
