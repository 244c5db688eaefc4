#pragma once
// The service's mail component: one message, one recipient, one server per Send.
// The scheduler fills a MailMessage for every attempt and never keeps delivery state of
// its own, so an attachment can never leak from a log mail into a later alert mail.

#include <optional>
#include <string>

namespace plandrel {

struct MailAttachment {
    std::string fileName;     // the name the receiver sees, e.g. "log.xml"
    std::string contentType;  // e.g. "application/xml"
    std::string content;      // the file's bytes, sent unchanged
};

struct MailMessage {
    std::string sender;     // envelope sender and From header; empty: the null sender "<>"
    std::string recipient;  // the one envelope recipient and To header
    std::string subject;    // UTF-8; line breaks in it are folded into blanks
    std::string body;       // UTF-8 plain text
    std::string server;     // "host", "host:port" or "[v6 address]:port"; port 25 when none
    bool authorize = false; // log in before sending (only then are login/password used)
    std::string login;
    std::string password;   // never logged, never traced
    std::optional<MailAttachment> attachment;
};

// Results of Send besides the mail transport's own (positive) codes.
enum MailSendResult : int {
    MailDelivered = 0,
    MailRefusedAddress = -1,  // no recipient, or an address holding control characters
    MailBadServerName = -2,   // server text that is no host[:port]
    MailSetupFailed = -3,     // the transport could not even be prepared
    MailNotBegun = -4,        // the service is stopping: the message was not begun
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Delivers `message` in one SMTP transaction over one connection. 0 when the server
    // accepted it for the recipient, any other value when not.
    virtual int Send(const MailMessage& message) = 0;
    // The operating system's error code (errno) behind the last failed Send, 0 when the
    // failure was no system error (a refused login, a rejected recipient).
    virtual int lastSystemError() const { return 0; }
};

}  // namespace plandrel
