#pragma once
// The indexed set VerifyTimer: one long-interval timer per pending check that a remote
// reboot or shutdown really happened. Element 0 is the template (20 seconds, never
// started) and keeps its index taken; every verification gets an element of its own, set
// to the same 20 seconds and tagged with the task's name, which pings the task's
// computer each time its count-down reaches 0 seconds and is removed once the check is
// confirmed or given up.

#include <QObject>

#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "platform/icmp/echo_sender.h"
#include "service/context/service_context.h"
#include "service/power/verification_check.h"

namespace plandrel {

class Lonticker;

// The task's computer and type, looked up by the task's name when a check runs.
struct VerificationTarget {
    std::string computer;
    int type = 0;
};

struct VerifyTimersSetup {
    std::function<VerificationTarget(const std::string& taskName)> lookupTask;
    EchoSender* pinger = nullptr;
    // Makes one timer; unset: a Lonticker on the thread's own ticks.
    std::function<Lonticker*(QObject* parent)> createTimer;
};

class VerifyTimers final : public QObject {
public:
    // What the checks see goes to the context's log writer, their verdict (confirmed, or
    // given up) to its outcome sink.
    VerifyTimers(const ServiceContext& context, VerifyTimersSetup setup, QObject* parent = nullptr);
    ~VerifyTimers() override;

    // Adds an element for the task `taskName` with fresh counters and enables it; its
    // index, or -1 when no timer could be made.
    int Start(const std::string& taskName);

    // The handler of every element's CountDown: acts when `seconds` is 0.
    void VerifyTimer_CountDown(int index, int years, int months, int weeks, int days, int hours, int minutes,
                               int seconds);

    int Count() const;  // elements, the template included
    bool Exists(int index) const;
    const VerificationState* State(int index) const;
    Lonticker* Element(int index) const;

private:
    struct Pending {
        Lonticker* timer = nullptr;
        VerificationState state;
        std::time_t startedAt = 0;  // when the check began: the run's duration ends with it
    };
    // A disabled timer of the check interval.
    Lonticker* makeTimer();
    int freeIndex() const;
    void End(int index);

    const ServiceContext& context_;
    VerifyTimersSetup setup_;
    std::map<int, Pending> elements_;
};

}  // namespace plandrel
