#pragma once
// Where alert and log mails wait for their turn. The running service hands them to a
// MailThread, so that no server, however slow, holds up the schedule; tests and tools
// without an event loop use InlineMailQueue, which sends at once.

#include <functional>
#include <string>
#include <vector>

#include "platform/mail/mailer.h"

namespace plandrel {

struct MailJob {
    std::string taskName;                // named when a message of the job is dropped
    std::vector<std::string> receivers;  // the messages the job would send, by receiver
    // Sends the job's messages one after another through `mailer`; true when delivered.
    std::function<bool(Mailer& mailer)> send;
    // Hears the outcome on the service's thread; may be empty.
    std::function<void(bool delivered)> done;
};

class MailQueue {
public:
    virtual ~MailQueue() = default;
    // Jobs are sent in the order posted, one message after another.
    virtual void Post(MailJob job) = 0;
    // Runs `work` on the service's thread (from the mail thread: later, in order).
    virtual void RunOnServiceThread(std::function<void()> work) = 0;
};

class InlineMailQueue final : public MailQueue {
public:
    explicit InlineMailQueue(Mailer& mailer) : mailer_(mailer) {}
    void Post(MailJob job) override {
        const bool delivered = job.send(mailer_);
        if (job.done) job.done(delivered);
    }
    void RunOnServiceThread(std::function<void()> work) override { work(); }

private:
    Mailer& mailer_;
};

}  // namespace plandrel
