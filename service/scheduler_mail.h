#pragma once
// The mail part of the TaskScheduler: the mail settings read at the start request and the
// two kinds of mail sent from them. One instance lives as long as the TaskScheduler.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/mail/mailer.h"
#include "service/mail_sending.h"
#include "service/mail_settings.h"
#include "service/task_actions.h"
#include "common/task_record.h"

namespace plandrel {

struct SchedulerMailSetup {
    std::filesystem::path programDirectory;  // config.xml, log.xml, the pass phrase setting
    std::string appTitle;                    // shown in the error report
    std::string exeName;
    Mailer* mailer = nullptr;                // the one mail component of the service
    LogEntryWriter writeLog;                 // appends to log.xml
    std::function<void(const std::string& errMsg)> ListLoadErr;
};

class SchedulerMail {
public:
    explicit SchedulerMail(SchedulerMailSetup setup);

    // True when servers and receivers were read. A file that cannot be loaded or a bad
    // entry raises ListLoadErr; no server or no receiver only switches alert mails off.
    bool LoadMailSettings();
    void SendAlertMail(const std::string& sAppAlias);
    // Mails log.xml to the exe field of the first task named `sTaskName`. A failure
    // carries the system error of the last attempt (0 when the server refused).
    Result SendLogFile(const std::string& sTaskName, const TaskTable& tasks);

    const MailSettings& settings() const { return settings_; }

private:
    SchedulerMailSetup setup_;
    MailSettings settings_;
};

}  // namespace plandrel
