#pragma once
// Turns the SMTP client's protocol trace into text that is safe to show: everything the
// client sends from its AUTH command up to the server's verdict on the login is replaced,
// so neither the password nor its base64 form ever reaches a trace.

#include <string>
#include <string_view>

namespace plandrel {

class SmtpTraceFilter {
public:
    enum class Direction { Info, FromServer, ToServer };

    // The line to show for one chunk of the conversation.
    std::string filter(Direction direction, std::string_view text);

private:
    bool inLogin_ = false;
};

}  // namespace plandrel
