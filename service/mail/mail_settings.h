#pragma once
// The mail settings the service reads from config.xml once per start.

#include <string>
#include <vector>

#include "common/config_model.h"

namespace plandrel {

struct MailSettings {
    std::string sMailSender;
    std::string sMailSubject;
    std::string sMailText;  // may hold the placeholder "<TASKNAME>"
    std::vector<ConfigMailServer> SmtpServers;  // in the order they are tried
    std::vector<std::string> MailReceivers;
    // No server or no receiver configured: alert mails are off (the log mail is not).
    bool bNoMail = false;
};

}  // namespace plandrel
