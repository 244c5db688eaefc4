/*
 * Splits the server entry of the mail settings into host and port and builds the SMTP URL from
 * them. ParseMailServerName picks one of three forms by a leading bracket or the number of colons,
 * then checks the port in one place for all of them. SmtpUrl relies on that check: it puts the
 * host into the URL without escaping.
 */
#include "platform/mail/mail_server_name.h"

#include <charconv>

namespace plandrel {
namespace {

bool IsHostNameChar(char c) {
    // Bytes above 127 belong to internationalised names, which the transport converts.
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool IsV6Char(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be digits: "25x" stops early and is refused, and a number too big for
    // int comes back as an error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// False for an empty text, which is what refuses "", "[]" and ":25".
template <typename CharCheck>
bool AllOf(std::string_view text, CharCheck check) {
    for (char c : text)
        if (!check(c)) return false;
    return !text.empty();
}

}  // namespace

std::optional<MailServerName> ParseMailServerName(std::string_view text) {
    MailServerName result;
    std::string_view portText;
    // Kept apart from portText so that "host:" is refused for its empty port instead of falling
    // back to the default.
    bool hasPort = false;

    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:587" close is 4, so three characters from index 1 give "::1" and the rest is
        // ":587".
        std::string_view address = text.substr(1, close - 1);
        if (!AllOf(address, IsV6Char)) return std::nullopt;
        result.host = address;
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        auto colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
            // A bare IPv6 address: more than one colon leaves no room for a port.
            if (!AllOf(text, IsV6Char)) return std::nullopt;
            result.host = text;
        } else {
            std::string_view host = text.substr(0, colon);
            if (!AllOf(host, IsHostNameChar)) return std::nullopt;
            result.host = host;
            if (colon != std::string_view::npos) {
                portText = text.substr(colon + 1);
                hasPort = true;
            }
        }
    }

    if (hasPort) {
        auto port = ParsePort(portText);
        if (!port) return std::nullopt;
        result.port = *port;
    }
    return result;
}

std::string SmtpUrl(const MailServerName& server) {
    // The parser lets a colon into the host only for IPv6, so a colon is enough to tell. The
    // brackets keep the address apart from the port.
    bool v6 = server.host.find(':') != std::string::npos;
    std::string host = v6 ? "[" + server.host + "]" : server.host;
    return "smtp://" + host + ":" + std::to_string(server.port);
}

}  // namespace plandrel
