#pragma once
// The Mailer over libcurl's SMTP client. Every Send opens its own connection, greets,
// switches to TLS when the server offers STARTTLS (and insists on it when the message asks
// for a login, see smtp_tls_rule.h), logs in only when the message asks for it, sends one
// message to one recipient and closes the connection again.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/mail/mailer.h"

namespace plandrel {

struct CurlMailerOptions {
    // A server that does not answer must not hold the scheduler's one thread for long.
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{60'000};
    // The certificates a server's STARTTLS certificate must chain to; empty: the system's
    // store. A certificate that does not verify ends the attempt before any login.
    std::string caFile;
    // Asked while a message is under way (at least every 100 ms): once
    // it says yes, the attempt ends and Send fails, so that a stopping service does not wait
    // out the time-outs. Unset: never.
    std::function<bool()> abandon;
    // Told once per message when its server has sent its first line (the greeting): from
    // then on the message counts as in transfer. Unset: not told.
    std::function<void()> greeted;
    // Receives the SMTP conversation with every piece of login data hidden. Off when empty.
    std::function<void(std::string_view)> trace;
    // Hears why an attempt with login ended before the login (no STARTTLS, certificate not
    // trusted), so the administrator learns it from the journal. Off when empty.
    std::function<void(const std::string&)> report;
};

class CurlMailer final : public Mailer {
public:
    explicit CurlMailer(CurlMailerOptions options = {});

    int Send(const MailMessage& message) override;
    int lastSystemError() const override { return lastSystemError_; }

private:
    CurlMailerOptions options_;
    int lastSystemError_ = 0;
};

}  // namespace plandrel
