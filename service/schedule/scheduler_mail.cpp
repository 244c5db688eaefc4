#include "service/schedule/scheduler_mail.h"

#include <cerrno>

#include "common/install_locations.h"
#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/mail/mail_queue.h"
#include "service/schedule/load_error.h"
#include "service/schedule/mail_settings_reader.h"

namespace plandrel {

SchedulerMail::SchedulerMail(const ServiceContext& context, SchedulerMailSetup setup)
    : context_(context), setup_(std::move(setup)) {}

bool SchedulerMail::LoadMailSettings(const ConfigDocument& config) {
    const auto read = ReadMailSettings(config, ConfigDirectory(setup_.programDirectory), *settings_);
    switch (read.status) {
    case MailSettingsStatus::Loaded: return true;
    case MailSettingsStatus::NoServer:
    case MailSettingsStatus::NoReceiver: return false;
    case MailSettingsStatus::FileUnreadable:
        if (setup_.ListLoadErr)
            setup_.ListLoadErr(ServiceStrings().text(ServiceText::FileNotLoaded) + config.file.string() +
                               xml::SystemReasonTail(config.document.parseError().systemError));
        return false;
    case MailSettingsStatus::BadSettings:
        if (setup_.ListLoadErr) setup_.ListLoadErr(GetErrorReport(read.error, setup_.appTitle, setup_.exeName));
        return false;
    }
    return false;
}

void SchedulerMail::SendAlertMail(const std::string& sAppAlias, const std::string& detail) {
    MailQueue* mail = context_.mailQueue;
    if (!mail || settings_->bNoMail) return;
    std::shared_ptr<const MailSettings> settings = settings_;
    mail->Post(MailJob{sAppAlias, settings->MailReceivers, [settings, sAppAlias, detail](Mailer& mailer) {
                           return plandrel::SendAlertMail(*settings, mailer, sAppAlias, detail);
                       }, {}});
}

void SchedulerMail::SendLogFileAsync(const std::string& sTaskName, const TaskIndex& tasks, ActionDone done) {
    MailQueue* mail = context_.mailQueue;
    if (!mail) {
        done(Result<>::failure(0));
        return;
    }
    if (settings_->SmtpServers.empty()) {
        // Nothing can go out: the task failed like any other, with its own words.
        done(Result<>::failure(EIO, ServiceStrings().text(ServiceText::LogFileNotSent)));
        return;
    }
    const ConfigTask* record = tasks.First(sTaskName);
    LogMailRequest request{sTaskName, record ? record->exe : std::string{}, LogDirectory(setup_.programDirectory) / "log.xml"};
    // A log file that cannot be attached is logged from the service's thread.
    LogWriter writeLog = [mail, writer = context_.writeLog](const std::string& source, const std::string& message) {
        if (writer) mail->RunOnServiceThread([writer, source, message] { writer(source, message); });
    };
    // Carries the error number from the sending lambda to the completion lambda. A failed run
    // overwrites it; until then it is 0.
    auto systemError = std::make_shared<int>(0);
    std::shared_ptr<const MailSettings> settings = settings_;
    mail->Post(MailJob{sTaskName,
                       {request.recipient},
                       [settings, request, writeLog, systemError](Mailer& mailer) {
                           const bool sent = plandrel::SendLogFile(*settings, mailer, request, writeLog);
                           if (!sent) *systemError = mailer.lastSystemError();
                           return sent;
                       },
                       [done = std::move(done), systemError](bool delivered) {
                           done(delivered ? Result<>::success() : Result<>::failure(*systemError));
                       }});
}

// The callback writes to the local `result`, so it has to run before SendLogFileAsync returns, as
// it does when there is no queue (failure 0).
Result<> SchedulerMail::SendLogFile(const std::string& sTaskName, const TaskIndex& tasks) {
    Result<> result = Result<>::failure(0);
    SendLogFileAsync(sTaskName, tasks, [&result](const Result<>& outcome) { result = outcome; });
    return result;
}

}  // namespace plandrel
