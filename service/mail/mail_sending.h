#pragma once
// Alert mails for failed tasks and the log mail of a "Log Datei senden" task: the loops
// over servers and receivers. What goes over the wire is the Mailer's business.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mail/mailer.h"
#include "service/context/log_writer.h"
#include "service/mail/mail_settings.h"

namespace plandrel {

inline constexpr std::string_view TaskNamePlaceholder = "<TASKNAME>";
inline constexpr std::string_view LogMailSubject = "Brisel plandrel Log File";

// Every "<TASKNAME>" (exact case) becomes the task name in double quotes.
std::string ReplaceTaskNamePlaceholder(std::string_view text, std::string_view taskName);

// One message per receiver; the servers are tried in order until one of them delivered to
// at least one receiver. Failures are swallowed: nothing is logged, nothing retried; the
// result (true once a server delivered) only counts them for the metrics.
// A non-empty `detail` follows the configured text after an empty line.
bool SendAlertMail(const MailSettings& settings, Mailer& mailer, const std::string& sAppAlias,
                   const std::string& detail = {});

struct LogMailRequest {
    std::string taskName;           // source of the log entry when log.xml cannot be attached
    std::string recipient;          // the task's address
    std::filesystem::path logFile;  // the program directory's log.xml
};

// Mails the log file to the task's address through the servers in order until one
// delivers. A log file that cannot be read is logged (message 140) and the mail goes out
// without it. True only when a server delivered; false as well when no server is set.
bool SendLogFile(const MailSettings& settings, Mailer& mailer, const LogMailRequest& request,
                 const LogWriter& writeLog);

}  // namespace plandrel
