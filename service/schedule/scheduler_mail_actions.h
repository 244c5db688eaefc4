#pragma once
// The dispatcher's MailActions for a running service: they reach the mail settings of
// whichever TaskScheduler the current start request created. Without one (before the
// start, after the stop) a log mail fails and an alert mail is dropped.

#include <functional>

#include "service/dispatch/task_actions.h"
#include "service/schedule/task_scheduler.h"

namespace plandrel {

class SchedulerMailActions final : public MailActions {
public:
    explicit SchedulerMailActions(std::function<TaskScheduler*()> scheduler) : scheduler_(std::move(scheduler)) {}

    Result<> SendLogFile(const std::string& taskName) override {
        TaskScheduler* s = scheduler_();
        return s ? s->SendLogFile(taskName) : Result<>::failure(0);
    }
    void SendLogFileAsync(const std::string& taskName, ActionDone done) override {
        if (TaskScheduler* s = scheduler_()) s->SendLogFileAsync(taskName, std::move(done));
        else done(Result<>::failure(0));
    }
    void SendAlertMail(const std::string& taskName) override {
        if (TaskScheduler* s = scheduler_()) s->SendAlertMail(taskName);
    }
    void SendFailureAlert(const std::string& taskName, const std::string& detail) override {
        if (TaskScheduler* s = scheduler_()) s->SendAlertMail(taskName, detail);
    }

private:
    std::function<TaskScheduler*()> scheduler_;
};

}  // namespace plandrel
