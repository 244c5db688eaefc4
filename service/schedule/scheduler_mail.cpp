#include "service/schedule/scheduler_mail.h"

#include <cerrno>

#include "common/install_locations.h"
#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/schedule/load_error.h"
#include "service/schedule/mail_settings_reader.h"

namespace plandrel {

SchedulerMail::SchedulerMail(SchedulerMailSetup setup) : setup_(std::move(setup)) {}

bool SchedulerMail::LoadMailSettings() {
    const auto read = ReadMailSettings(ConfigDirectory(setup_.programDirectory), *settings_);
    switch (read.status) {
    case MailSettingsStatus::Loaded: return true;
    case MailSettingsStatus::NoServer:
    case MailSettingsStatus::NoReceiver: return false;
    case MailSettingsStatus::FileUnreadable:
        if (setup_.ListLoadErr)
            setup_.ListLoadErr(ServiceStrings().text(ServiceText::FileNotLoaded) + (ConfigDirectory(setup_.programDirectory) / "config.xml").string());
        return false;
    case MailSettingsStatus::BadSettings:
        if (setup_.ListLoadErr) setup_.ListLoadErr(GetErrorReport(read.error, setup_.appTitle, setup_.exeName));
        return false;
    }
    return false;
}

MailQueue* SchedulerMail::queue() {
    if (setup_.queue) return setup_.queue;
    if (!setup_.mailer) return nullptr;
    if (!inlineQueue_) inlineQueue_ = std::make_unique<InlineMailQueue>(*setup_.mailer);
    return inlineQueue_.get();
}

void SchedulerMail::SendAlertMail(const std::string& sAppAlias, const std::string& detail) {
    MailQueue* mail = queue();
    if (!mail || settings_->bNoMail) return;
    std::shared_ptr<const MailSettings> settings = settings_;
    mail->Post(MailJob{sAppAlias, settings->MailReceivers, [settings, sAppAlias, detail](Mailer& mailer) {
                           plandrel::SendAlertMail(*settings, mailer, sAppAlias, detail);
                           return true;
                       }, {}});
}

void SchedulerMail::SendLogFileAsync(const std::string& sTaskName, const TaskIndex& tasks, ActionDone done) {
    MailQueue* mail = queue();
    if (!mail) {
        done(Result::failure(0));
        return;
    }
    if (settings_->SmtpServers.empty()) {
        // Nothing can go out: the task failed like any other, with its own words.
        done(Result::failure(EIO, ServiceStrings().text(ServiceText::LogFileNotSent)));
        return;
    }
    const ConfigTask* record = tasks.First(sTaskName);
    LogMailRequest request{sTaskName, record ? record->exe : std::string{}, LogDirectory(setup_.programDirectory) / "log.xml"};
    // A log file that cannot be attached is logged from the service's thread.
    LogEntryWriter writeLog = [mail, writer = setup_.writeLog](const std::string& source, const std::string& message) {
        if (writer) mail->RunOnServiceThread([writer, source, message] { writer(source, message); });
    };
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
                           done(delivered ? Result::success() : Result::failure(*systemError));
                       }});
}

Result SchedulerMail::SendLogFile(const std::string& sTaskName, const TaskIndex& tasks) {
    Result result = Result::failure(0);
    SendLogFileAsync(sTaskName, tasks, [&result](const Result& outcome) { result = outcome; });
    return result;
}

}  // namespace plandrel
