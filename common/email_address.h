#pragma once
// The address rule for the sender and the receivers of alert mails. It is a coarse
// plausibility check, not RFC 5322: it looks only at the first at sign and the first
// full stop, never compares their order, and refuses blanks and the lower-case umlauts
// ä, ö, ü only (capital umlauts pass). Positions are counted in characters, not bytes.

#include <string_view>

namespace plandrel {

// `text` is UTF-8.
bool IsValidEmailAddress(std::string_view text);

}  // namespace plandrel
