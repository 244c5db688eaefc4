#pragma once
// Hears every mail job that was not delivered, on the service's thread, and passes the
// jobs on unchanged: the metrics count failed mails without the mail code knowing of them.

#include <functional>

#include "service/mail/mail_queue.h"

namespace plandrel {

class MailFailureWatch final : public MailQueue {
public:
    MailFailureWatch(MailQueue& inner, std::function<void()> failed) : inner_(inner), failed_(std::move(failed)) {}

    void Post(MailJob job) override {
        job.done = [done = std::move(job.done), failed = failed_](bool delivered) {
            if (!delivered && failed) failed();
            if (done) done(delivered);
        };
        inner_.Post(std::move(job));
    }
    void RunOnServiceThread(std::function<void()> work) override { inner_.RunOnServiceThread(std::move(work)); }

private:
    MailQueue& inner_;
    std::function<void()> failed_;
};

}  // namespace plandrel
