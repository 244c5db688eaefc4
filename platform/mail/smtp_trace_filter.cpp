#include "platform/mail/smtp_trace_filter.h"

namespace plandrel {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string SmtpTraceFilter::filter(Direction direction, std::string_view text) {
    switch (direction) {
        case Direction::Info:
            return std::string(text);
        case Direction::FromServer:
            // 334 asks for the next piece of the login; any other reply ends it.
            if (inLogin_ && !text.starts_with("334")) inLogin_ = false;
            return std::string(text);
        case Direction::ToServer:
            if (StartsWithNoCase(text, "AUTH ")) {
                inLogin_ = true;
                // Keep the mechanism name, drop a possible initial response.
                std::string_view rest = text.substr(5);
                auto end = rest.find_first_of(" \r\n");
                return "AUTH " + std::string(rest.substr(0, end)) + " [login data hidden]\r\n";
            }
            if (inLogin_) return "[login data hidden]\r\n";
            return std::string(text);
    }
    return {};
}

}  // namespace plandrel
