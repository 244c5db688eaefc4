/*
 * Sends posted mail jobs one after another on a worker thread and brings each outcome back to the
 * service's thread through Qt's event loop. Post and Stop share the job queue with Run under one
 * mutex, while the gate decides message by message whether anything may still begin. Run wraps the
 * real mailer in a GatedMailer for each job, so a stop also takes effect in the middle of a job.
 */
#include "service/mail/mail_thread.h"

#include <QMetaObject>

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

std::string DroppedMailLine(const std::string& taskName, const std::string& receiver) {
    return FillPlaceholders(ServiceStrings().text(ServiceText::MailDroppedWhileStopping),
                            {taskName, receiver.empty() ? ServiceStrings().text(ServiceText::MailDroppedNoReceiver)
                                                        : receiver});
}

// The worker's view of the mailer: once the gate is closed no message begins, and each
// one not begun is reported.
class MailThread::GatedMailer final : public Mailer {
public:
    GatedMailer(Mailer& inner, MailStopGate& gate, const std::function<void(const std::string&)>& report,
                const std::string& taskName)
        : inner_(inner), gate_(gate), report_(report), taskName_(taskName) {}

    int Send(const MailMessage& message) override {
        if (gate_.Stopping()) {
            if (report_) report_(DroppedMailLine(taskName_, message.recipient));
            return MailNotBegun;
        }
        // Clears the greeting of the previous message; otherwise this one would get the grace
        // before its own server had greeted.
        gate_.MessageBegins();
        const int result = inner_.Send(message);
        // Cut off by the stop (no greeting, or the grace ran out): not sent either.
        if (result != MailDelivered && gate_.Stopping() && report_)
            report_(DroppedMailLine(taskName_, message.recipient) + ServiceStrings().text(ServiceText::MailCutOffInTransfer));
        return result;
    }
    int lastSystemError() const override { return inner_.lastSystemError(); }

private:
    Mailer& inner_;
    MailStopGate& gate_;
    const std::function<void(const std::string&)>& report_;
    // Refers into the job that Run holds, which is declared before the mailer and so outlives it.
    const std::string& taskName_;
};

MailThread::MailThread(Mailer& mailer, MailStopGate& gate, std::function<void(const std::string&)> report)
    : mailer_(mailer), gate_(gate), report_(std::move(report)) {
    worker_ = std::thread([this] { Run(); });
}

MailThread::~MailThread() {
    if (!gate_.Stopping()) Stop(std::chrono::milliseconds(0));
    Join();
}

void MailThread::Post(MailJob job) {
    if (gate_.Stopping()) {
        Drop(job);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void MailThread::RunOnServiceThread(std::function<void()> work) {
    // Queued even when called on the service's thread, so the work runs from the event loop and
    // not inside this call.
    QMetaObject::invokeMethod(&loopContext_, std::move(work), Qt::QueuedConnection);
}

void MailThread::Stop(std::chrono::milliseconds grace) {
    // The gate closes before the queue is emptied: a job the worker takes in between finds it
    // closed and begins no message.
    gate_.Stop(grace);
    // Swapped out so that the lines are reported after the mutex is released.
    std::deque<MailJob> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
        ending_ = true;
    }
    wake_.notify_one();
    for (const MailJob& job : dropped) Drop(job);
}

void MailThread::Join() {
    if (worker_.joinable()) worker_.join();
}

std::size_t MailThread::Pending() const {
    const std::lock_guard lock(mutex_);
    // The job being sent has left jobs_, so busy_ stands for it: two waiting and one under way
    // give 3.
    return jobs_.size() + (busy_ ? 1 : 0);
}

// The job's `done` is not called; the report lines are all that tells of the drop.
void MailThread::Drop(const MailJob& job) {
    if (!report_) return;
    if (job.receivers.empty()) report_(DroppedMailLine(job.taskName, {}));
    for (const std::string& receiver : job.receivers) report_(DroppedMailLine(job.taskName, receiver));
}

void MailThread::Run() {
    while (true) {
        MailJob job;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // ending, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        GatedMailer gated(mailer_, gate_, report_, job.taskName);
        // Runs without the mutex, so Post and Stop need not wait for a slow server.
        const bool delivered = job.send(gated);
        if (job.done) RunOnServiceThread([done = std::move(job.done), delivered] { done(delivered); });
    }
}

}  // namespace plandrel
