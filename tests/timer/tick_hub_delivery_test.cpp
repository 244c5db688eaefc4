// Many instances on one hub: each must behave exactly as it does alone on its own hub,
// whatever the others do in the same tick, and a CountDown receiver may delete instances,
// its own included.

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/timer/tick_recorder.h"

namespace plandrel::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One instance with what it raised, stamped with the hub's clock to the nanosecond.
struct Subject {
    explicit Subject(std::shared_ptr<TickHub> h) : hub(std::move(h)), timer(std::make_unique<Lonticker>(hub)) {
        QObject::connect(timer.get(), &Lonticker::Timer, [this] { Add("timer"); });
    }
    void Listen() {
        listener = std::make_unique<QObject>();
        QObject::connect(timer.get(), &Lonticker::CountDown, listener.get(),
                         [this](int, int, int, int d, int h, int m, int s) {
                             Add("cd " + std::to_string(((d * 24 + h) * 60 + m) * 60 + s));
                         });
    }
    void Add(const std::string& what) { events.push_back(std::to_string(hub->Now().count()) + " " + what); }

    std::shared_ptr<TickHub> hub;
    std::unique_ptr<Lonticker> timer;
    std::unique_ptr<QObject> listener;
    std::vector<std::string> events;
};

enum class Act { Listen, Unlisten, Enable, Disable, Interval, Delete };
struct Step {
    TickTime runFor{};  // idle time on the hub before the action
    bool stall = false; // the time passes as a blocked thread (Advance), not idling (RunFor)
    int subject = -1;   // -1: no action, time only
    Act act = Act::Enable;
    int value = 0;      // seconds, for Interval
};

void Apply(Subject& s, const Step& step) {
    switch (step.act) {
        case Act::Listen: s.Listen(); break;
        case Act::Unlisten: s.listener.reset(); break;
        case Act::Enable: s.timer->SetEnabled(true); break;
        case Act::Disable: s.timer->SetEnabled(false); break;
        case Act::Interval: ASSERT_TRUE(s.timer->SetIntervalSeconds(step.value)); break;
        case Act::Delete: s.timer.reset(); break;
    }
}

void Pass(TickHub& hub, const Step& step) {
    if (step.stall)
        hub.Advance(step.runFor);
    else
        hub.RunFor(step.runFor);
}

// Twelve instances, listened and silent, enabled in four phases of the second and with
// intervals that make several due on the same instant; some are disabled, re-enabled,
// given a new interval, lose or gain their receiver, or are deleted while the others
// tick, and the thread stalls twice. The instant shared by all is compared with the
// instants each has alone, and so are the hub's entries.
TEST(TickHubDelivery, EveryInstanceOnASharedHubBehavesAsItDoesAlone) {
    constexpr int kCount = 12;
    std::vector<Step> steps;
    for (int i = 0; i < kCount; ++i) {
        steps.push_back({{}, false, i, Act::Interval, 2 + i % 4});
        if (i % 3 != 2) steps.push_back({{}, false, i, Act::Listen});
    }
    for (int phase = 0; phase < 4; ++phase) {
        for (int i = phase; i < kCount; i += 4) steps.push_back({{}, false, i, Act::Enable});
        steps.push_back({milliseconds(250)});
    }
    const std::vector<Step> script = {
        {seconds(3), false, 1, Act::Disable},
        {milliseconds(1), false, 4, Act::Unlisten},
        {milliseconds(3700), true, 2, Act::Listen},   // a stall, then a new receiver
        {milliseconds(100), false, 5, Act::Delete},
        {milliseconds(100), false, 8, Act::Listen},  // due before later phases already queued
        {seconds(2), false, 1, Act::Enable},
        {{}, false, 6, Act::Interval, 7},
        {milliseconds(1500), false, 9, Act::Delete},
        {{}, false, 0, Act::Disable},
        {seconds(5), true, 3, Act::Unlisten},          // another stall
        {milliseconds(10), false, 0, Act::Enable},
        {seconds(9)},
    };
    steps.insert(steps.end(), script.begin(), script.end());

    auto sharedHub = TickHub::CreateManual();
    std::vector<std::unique_ptr<Subject>> shared, alone;
    for (int i = 0; i < kCount; ++i) {
        shared.push_back(std::make_unique<Subject>(sharedHub));
        alone.push_back(std::make_unique<Subject>(TickHub::CreateManual()));
    }
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const Step& step = steps[n];
        Pass(*sharedHub, step);
        for (auto& a : alone) Pass(*a->hub, step);
        if (step.subject >= 0) {
            Apply(*shared[step.subject], step);
            Apply(*alone[step.subject], step);
        }
        std::size_t pending = 0;
        std::optional<TickTime> next;
        for (auto& a : alone) {
            pending += a->hub->PendingCount();
            const auto due = a->hub->NextDue();
            if (due && (!next || *due < *next)) next = due;
        }
        ASSERT_EQ(sharedHub->PendingCount(), pending) << "after step " << n;
        ASSERT_EQ(sharedHub->NextDue(), next) << "after step " << n;
    }
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE("instance " + std::to_string(i));
        EXPECT_EQ(shared[i]->events, alone[i]->events);
        EXPECT_FALSE(alone[i]->events.empty());
        if (shared[i]->timer) {
            EXPECT_EQ(shared[i]->timer->ElapsedSeconds(), alone[i]->timer->ElapsedSeconds());
        }
    }
}

struct DeletionCase {
    const char* name;
    std::vector<int> deletedBy1;  // which instances the receiver of instance 1 deletes
};

// Three listened instances due on the same instant, delivered in the order they were
// enabled; instance 1's receiver deletes some of them on its second tick.
TEST(TickHubDelivery, ACountDownReceiverMayDeleteItselfAndOthersDueOnTheSameInstant) {
    const DeletionCase cases[] = {
        {"itself", {1}},
        {"one delivered before it", {0}},
        {"one still to be delivered", {2}},
        {"all three, itself first", {1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hub = TickHub::CreateManual();
        Lonticker* timers[3] = {new Lonticker(hub), new Lonticker(hub), new Lonticker(hub)};
        bool alive[3] = {true, true, true};
        std::vector<int> heard[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(timers[i]->SetIntervalSeconds(5));
            QObject::connect(timers[i], &Lonticker::CountDown,
                             [&, i](int, int, int, int, int, int, int s) {
                                 heard[i].push_back(s);
                                 if (i != 1 || s != 3) return;
                                 for (int victim : c.deletedBy1) {
                                     delete timers[victim];
                                     alive[victim] = false;
                                 }
                             });
        }
        for (auto* t : timers) t->SetEnabled(true);
        AdvanceSeconds(*hub, 5);

        std::size_t survivors = 0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("instance " + std::to_string(i));
            const bool deletedBeforeItsTick = !alive[i] && i > 1;
            const std::vector<int> expected = alive[i]               ? std::vector<int>{4, 3, 2, 1, 0}
                                              : deletedBeforeItsTick ? std::vector<int>{4}
                                                                     : std::vector<int>{4, 3};
            EXPECT_EQ(heard[i], expected);
            if (alive[i]) ++survivors;
        }
        EXPECT_EQ(hub->PendingCount(), survivors);
        for (int i = 0; i < 3; ++i)
            if (alive[i]) delete timers[i];
        EXPECT_EQ(hub->PendingCount(), 0u);
        EXPECT_EQ(hub->NextDue(), std::nullopt);
    }
}

}  // namespace
}  // namespace plandrel::test
