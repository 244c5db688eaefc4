#pragma once
// The running service's mail queue: one worker thread sends the posted jobs in order,
// one message after another over a connection of its own, exactly as the service's own
// thread used to; that thread only posts and later hears the outcome.
//
// At the stop request nothing new begins: jobs still waiting are dropped, and so is every
// further message of the job under way, each with one line to `report` naming the task
// and the receiver. A message already in transfer may finish within the gate's grace; one
// cut off gets its line too.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "service/mail/mail_queue.h"
#include "service/mail/mail_stop_gate.h"

namespace plandrel {

class MailThread final : public MailQueue {
public:
    // `mailer` is used on the worker thread only, from now on. `report` may be called on
    // either thread.
    MailThread(Mailer& mailer, MailStopGate& gate, std::function<void(const std::string&)> report);
    ~MailThread() override;

    void Post(MailJob job) override;
    void RunOnServiceThread(std::function<void()> work) override;

    // The stop request: the gate closes, waiting jobs are dropped (with their lines).
    void Stop(std::chrono::milliseconds grace);
    // Waits for the worker to end: at once unless a message is in transfer within its grace.
    void Join();

    // Jobs posted and not yet finished (the one under way included).
    std::size_t Pending() const;

private:
    class GatedMailer;
    void Run();
    void Drop(const MailJob& job);

    Mailer& mailer_;
    MailStopGate& gate_;
    std::function<void(const std::string&)> report_;
    QObject loopContext_;  // lives on the service's thread: completions are queued to it

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MailJob> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread worker_;
};

// The line for a message that is not sent because the service stops.
std::string DroppedMailLine(const std::string& taskName, const std::string& receiver);

}  // namespace plandrel
