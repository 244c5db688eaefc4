/*
 * Reads the mail settings into one member and sends both kinds of mail from it, through the mailer
 * given in the setup. LoadMailSettings comes first, because SendAlertMail and SendLogFile both
 * work from the settings it filled in.
 */
#include "service/scheduler_mail.h"

#include "common/string_table.h"
#include "service/load_error.h"
#include "service/mail_settings_reader.h"
#include "resources/service_text.h"

namespace plandrel {

SchedulerMail::SchedulerMail(SchedulerMailSetup setup) : setup_(std::move(setup)) {}

bool SchedulerMail::LoadMailSettings() {
    const auto read = ReadMailSettings(setup_.programDirectory, settings_);
    switch (read.status) {
    case MailSettingsStatus::Loaded: return true;
    // Missing servers or receivers return false without raising ListLoadErr, unlike the two cases
    // below.
    case MailSettingsStatus::NoServer:
    case MailSettingsStatus::NoReceiver: return false;
    case MailSettingsStatus::FileUnreadable:
        if (setup_.ListLoadErr)
            setup_.ListLoadErr(ServiceStrings().text(ServiceText::FileNotLoaded) +
                               (setup_.programDirectory / "config.xml").string());
        return false;
    case MailSettingsStatus::BadSettings:
        if (setup_.ListLoadErr) setup_.ListLoadErr(GetErrorReport(read.error, setup_.appTitle, setup_.exeName));
        return false;
    }
    return false;
}

void SchedulerMail::SendAlertMail(const std::string& sAppAlias) {
    if (setup_.mailer) plandrel::SendAlertMail(settings_, *setup_.mailer, sAppAlias);
}

Result SchedulerMail::SendLogFile(const std::string& sTaskName, const TaskTable& tasks) {
    if (!setup_.mailer) return Result::failure(0);
    LogMailRequest request{sTaskName, {}, setup_.programDirectory / "log.xml"};
    // The first record with the name wins. With no match the recipient stays empty and the request
    // is still passed on.
    for (const TaskRecord& record : tasks) {
        if (record.Name == sTaskName) {
            request.recipient = record.Exe;
            break;
        }
    }
    if (plandrel::SendLogFile(settings_, *setup_.mailer, request, setup_.writeLog)) return Result::success();
    // With no server configured the code is 0, and the mailer is not asked for its last error.
    return Result::failure(settings_.SmtpServers.empty() ? 0 : setup_.mailer->lastSystemError());
}

}  // namespace plandrel
