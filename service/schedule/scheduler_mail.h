#pragma once
// The mail part of the TaskScheduler: the mail settings read at the start request and the
// two kinds of mail sent from them. One instance lives as long as the TaskScheduler.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/context/service_context.h"
#include "service/mail/mail_sending.h"
#include "service/mail/mail_queue.h"
#include "service/mail/mail_settings.h"
#include "service/schedule/config_document.h"
#include "service/schedule/task_index.h"
#include "service/dispatch/task_actions.h"
#include "common/config_model.h"

namespace plandrel {

struct SchedulerMailSetup {
    std::filesystem::path programDirectory;  // log.xml, the pass phrase setting
    std::string appTitle;                    // shown in the error report
    std::string exeName;
    std::function<void(const std::string& errMsg)> ListLoadErr;
};

// The mails wait in the context's mail queue; without one, none goes out.
class SchedulerMail {
public:
    SchedulerMail(const ServiceContext& context, SchedulerMailSetup setup);

    // True when servers and receivers were read from `config`. A file that could not be
    // loaded or a bad entry raises ListLoadErr; no server or no receiver only switches
    // alert mails off.
    bool LoadMailSettings(const ConfigDocument& config);
    // Queues the alert; it goes out after the mails queued before it. `detail`, when given,
    // follows the configured text after an empty line.
    void SendAlertMail(const std::string& sAppAlias, const std::string& detail = {});
    // Mails log.xml to the exe field of the first task named `sTaskName` and tells `done`
    // the outcome. A failure carries the system error of the last attempt (0 when the
    // server refused); with no server at all, message 140.
    void SendLogFileAsync(const std::string& sTaskName, const TaskIndex& tasks, ActionDone done);
    // The same, waiting for the outcome (only with no queue of its own: tests and tools).
    Result<> SendLogFile(const std::string& sTaskName, const TaskIndex& tasks);
    Result<> SendLogFile(const std::string& sTaskName, const TaskTable& tasks) {
        return SendLogFile(sTaskName, TaskIndex(tasks));
    }

    const MailSettings& settings() const { return *settings_; }

private:
    const ServiceContext& context_;
    SchedulerMailSetup setup_;
    // Shared with the queued jobs: a job keeps the settings it was posted with.
    std::shared_ptr<MailSettings> settings_ = std::make_shared<MailSettings>();
};

}  // namespace plandrel
