#pragma once
// The mail settings the service reads from config.xml once per start.

#include <string>
#include <vector>

namespace plandrel {

// One SMTP server of the settings, in the order in which servers are tried.
struct MailServerRecord {
    std::string ServerName;   // "host" or "host:port"
    bool Authentify = false;  // log in with User/Password
    std::string User;         // empty when Authentify is false
    std::string Password;     // deciphered; lives in memory only, never logged
};

struct MailSettings {
    std::string sMailSender;
    std::string sMailSubject;
    std::string sMailText;  // may hold the placeholder "<TASKNAME>"
    std::vector<MailServerRecord> SmtpServers;
    std::vector<std::string> MailReceivers;
    // No server or no receiver configured: alert mails are off (the log mail is not).
    bool bNoMail = false;
};

}  // namespace plandrel
