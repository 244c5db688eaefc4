#pragma once
// The server entry of the mail settings as the SMTP client reads it: "host", "host:port",
// "[v6 address]" or "[v6 address]:port". Without a port the standard SMTP port applies.

#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

constexpr int DefaultSmtpPort = 25;

struct MailServerName {
    std::string host;  // without brackets
    int port = DefaultSmtpPort;
};

// Nothing for an empty text, a port outside 1..65535, or characters that could turn the
// server entry into more than a host name (blanks, control characters, '/', '@', '?', '#', ...).
std::optional<MailServerName> ParseMailServerName(std::string_view text);

// "smtp://host:port" with IPv6 addresses in brackets.
std::string SmtpUrl(const MailServerName& server);

}  // namespace plandrel
