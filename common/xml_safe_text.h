#pragma once
#include <string>
#include <string_view>

namespace plandrel::xml {

// `text` reduced to what an XML 1.0 document can carry: broken UTF-8 becomes U+FFFD, and
// the characters XML 1.0 forbids even as references (control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF) are dropped. Everything else is kept.
std::string XmlSafeText(std::string_view text);

}  // namespace plandrel::xml
