#include "service/power/verify_timers.h"

#include "service/power/ping_check.h"
#include "service/results/run_outcome.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

constexpr int kTemplateIndex = 0;
constexpr int kCheckIntervalSeconds = 20;

}  // namespace

VerifyTimers::VerifyTimers(const ServiceContext& context, VerifyTimersSetup setup, QObject* parent)
    : QObject(parent), context_(context), setup_(std::move(setup)) {
    if (Lonticker* model = makeTimer()) elements_[kTemplateIndex].timer = model;
}

VerifyTimers::~VerifyTimers() = default;  // the timers are our children

Lonticker* VerifyTimers::makeTimer() {
    Lonticker* timer = setup_.createTimer ? setup_.createTimer(this) : new Lonticker(this);
    // A new timer is disabled with every part 0: the seconds are all there is to set.
    if (timer) timer->SetIntervalSeconds(kCheckIntervalSeconds);
    return timer;
}

int VerifyTimers::Count() const { return int(elements_.size()); }

bool VerifyTimers::Exists(int index) const { return elements_.count(index) != 0; }

const VerificationState* VerifyTimers::State(int index) const {
    const auto it = elements_.find(index);
    return it == elements_.end() || index == kTemplateIndex ? nullptr : &it->second.state;
}

Lonticker* VerifyTimers::Element(int index) const {
    const auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second.timer;
}

// The set's count names the next element; when an element below it has ended while later
// ones still run, that number is taken, so the next free one above it is used.
int VerifyTimers::freeIndex() const {
    int index = Count();
    while (Exists(index)) ++index;
    return index;
}

int VerifyTimers::Start(const std::string& taskName) {
    Lonticker* timer = makeTimer();
    if (!timer) return -1;
    timer->SetTag(QString::fromStdString(taskName));

    const int index = freeIndex();
    elements_[index] = Pending{timer, VerificationState{}, context_.clock.WallTime()};
    connect(timer, &Lonticker::CountDown, this,
            [this, index](int years, int months, int weeks, int days, int hours, int minutes, int seconds) {
                VerifyTimer_CountDown(index, years, months, weeks, days, hours, minutes, seconds);
            });
    timer->SetEnabled(true);
    return index;
}

void VerifyTimers::VerifyTimer_CountDown(int index, int /*years*/, int /*months*/, int /*weeks*/, int /*days*/,
                                         int /*hours*/, int /*minutes*/, int seconds) {
    if (seconds != 0 || index == kTemplateIndex) return;
    const auto it = elements_.find(index);
    if (it == elements_.end()) return;
    Pending& element = it->second;

    const std::string name = element.timer->Tag().toStdString();
    const VerificationTarget target = setup_.lookupTask ? setup_.lookupTask(name) : VerificationTarget{};
    EchoReply reply;
    if (setup_.pinger) {
        Ping(target.computer, reply, *setup_.pinger);
    } else {
        reply.status = echo_status::GeneralFailure;
    }
    const VerificationStep step =
        RunVerificationCheck(element.state, name, target.computer, target.type, PingStatusText(reply.status));
    const std::size_t notes = step.entries.size() - (step.verdict && !step.entries.empty() ? 1 : 0);
    if (context_.writeLog) {
        for (std::size_t i = 0; i < notes; ++i) context_.writeLog(step.entries[i].source, step.entries[i].message);
    }
    if (step.verdict && notes < step.entries.size()) {
        const VerificationEntry& last = step.entries.back();
        TaskOutcome outcome = OutcomeWithText(context_, name, *step.verdict, last.message, last.messageId);
        outcome.entrySource = last.source == name ? std::string() : last.source;
        outcome.startedAt = element.startedAt;
        ReportOutcome(context_, outcome);
    }
    if (step.finished) End(index);
}

void VerifyTimers::End(int index) {
    const auto it = elements_.find(index);
    if (it == elements_.end()) return;
    Lonticker* timer = it->second.timer;
    timer->SetEnabled(false);
    timer->disconnect(this);
    elements_.erase(it);
    // We may be inside this timer's own CountDown: let the event loop delete it.
    timer->deleteLater();
}

}  // namespace plandrel
