#include "service/mail/mail_sending.h"

#include <optional>

#include "common/event_log_lock.h"
#include "common/own_file.h"
#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

// What a server entry decides: an authenticating server sends in its user's name.
MailMessage MessageFor(const ConfigMailServer& server, const MailSettings& settings) {
    MailMessage message;
    message.server = server.serverName;
    if (server.authentify) {
        message.sender = server.user;
        message.authorize = true;
        message.login = server.user;
        message.password = server.password;
    } else {
        message.sender = settings.sMailSender;
    }
    return message;
}

// Under the log's shared lock: the mail thread must not read an append half written by the
// service's thread.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    const auto lock = EventLogLock::Acquire(path, EventLogLock::Mode::Shared, std::chrono::seconds(5));
    std::string content;
    if (ReadOwnFile(path, content) != 0) return std::nullopt;
    return content;
}

}  // namespace

std::string ReplaceTaskNamePlaceholder(std::string_view text, std::string_view taskName) {
    const std::string quoted = "\"" + std::string(taskName) + "\"";
    std::string out;
    std::size_t pos = 0;
    for (auto hit = text.find(TaskNamePlaceholder); hit != std::string_view::npos;
         hit = text.find(TaskNamePlaceholder, pos)) {
        out.append(text.substr(pos, hit - pos));
        out += quoted;
        pos = hit + TaskNamePlaceholder.size();
    }
    out.append(text.substr(pos));
    return out;
}

bool SendAlertMail(const MailSettings& settings, Mailer& mailer, const std::string& sAppAlias,
                   const std::string& detail) {
    if (settings.bNoMail) return false;
    for (const ConfigMailServer& server : settings.SmtpServers) {
        MailMessage message = MessageFor(server, settings);
        message.subject = settings.sMailSubject;
        message.body = ReplaceTaskNamePlaceholder(settings.sMailText, sAppAlias);
        if (!detail.empty()) message.body += "\n\n" + detail;
        bool delivered = false;
        for (const std::string& receiver : settings.MailReceivers) {
            message.recipient = receiver;
            if (mailer.Send(message) == MailDelivered) delivered = true;
        }
        // One receiver reached through a server is enough; the others are not retried
        // on the next server.
        if (delivered) return true;
    }
    return false;
}

bool SendLogFile(const MailSettings& settings, Mailer& mailer, const LogMailRequest& request,
                 const LogWriter& writeLog) {
    for (const ConfigMailServer& server : settings.SmtpServers) {
        MailMessage message = MessageFor(server, settings);
        message.recipient = request.recipient;
        message.subject = std::string(LogMailSubject);
        if (auto content = ReadWholeFile(request.logFile)) {
            message.attachment = MailAttachment{"log.xml", "application/xml", std::move(*content)};
        } else if (writeLog) {
            writeLog(request.taskName, ServiceStrings().text(ServiceText::LogFileNotSent));
        }
        if (mailer.Send(message) == MailDelivered) return true;
    }
    // Also with no server at all: the dispatcher must learn that nothing went out.
    return false;
}

}  // namespace plandrel
