// An instance wakes every second only while CountDown has a receiver. However the last
// receiver goes, the instance must go back to sleeping until its Timer is due; while one
// receiver is left it must go on waking every second.

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "tests/timer/tick_recorder.h"

namespace plandrel::test {
namespace {

using std::chrono::seconds;

struct Receivers {
    explicit Receivers(Lonticker& t) : timer(t) {}
    Lonticker& timer;
    std::unique_ptr<QObject> first = std::make_unique<QObject>();
    std::unique_ptr<QObject> second = std::make_unique<QObject>();
    QMetaObject::Connection firstConnection;
    int countDowns = 0;

    QMetaObject::Connection Listen(QObject* context, Qt::ConnectionType type = Qt::AutoConnection) {
        return QObject::connect(&timer, &Lonticker::CountDown, context,
                                [this](int, int, int, int, int, int, int) { ++countDowns; }, type);
    }
};

struct LossCase {
    const char* name;
    bool secondReceiver;                   // a second receiver stays connected
    std::function<void(Receivers&)> lose;  // how the first receiver goes
    int ticksToNotice = 1;                 // the tick after the loss notices it
};

TEST(LontickerReceiverLoss, SleepsUntilTimerOnceTheLastCountDownReceiverIsGone) {
    const LossCase cases[] = {
        {"receiver destroyed", false, [](Receivers& r) { r.first.reset(); }},
        {"connection disconnected", false,
         [](Receivers& r) { QObject::disconnect(r.firstConnection); }},
        {"signal disconnected from the receiver", false,
         [](Receivers& r) {
             QObject::disconnect(&r.timer, &Lonticker::CountDown, r.first.get(), nullptr);
         }},
        {"everything disconnected from the timer", false,
         [](Receivers& r) { r.timer.disconnect(); }},
        {"receiver disconnects all it has", false,
         [](Receivers& r) { QObject::disconnect(&r.timer, nullptr, r.first.get(), nullptr); }},
        // The replacement hears the next tick, which uses it up; the one after notices.
        {"replaced by a single-shot connection", false,
         [](Receivers& r) {
             QObject::disconnect(r.firstConnection);
             r.Listen(r.first.get(), Qt::SingleShotConnection);
         },
         2},
        {"one of two receivers destroyed", true, [](Receivers& r) { r.first.reset(); }},
        {"one of two connections disconnected", true,
         [](Receivers& r) { QObject::disconnect(r.firstConnection); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hub = TickHub::CreateManual();
        Lonticker timer(hub);
        Receivers receivers(timer);
        ASSERT_TRUE(timer.SetIntervalMinutes(1));
        receivers.firstConnection = receivers.Listen(receivers.first.get());
        if (c.secondReceiver) receivers.Listen(receivers.second.get());
        timer.SetEnabled(true);
        AdvanceSeconds(*hub, 3);
        ASSERT_EQ(hub->NextDue(), TickTime(seconds(4))) << "wakes every second while heard";

        c.lose(receivers);
        int timers = 0;
        QObject::connect(&timer, &Lonticker::Timer, [&] { ++timers; });
        const int noticedAt = 3 + c.ticksToNotice;
        AdvanceSeconds(*hub, c.ticksToNotice);
        EXPECT_EQ(hub->NextDue(), TickTime(seconds(c.secondReceiver ? noticedAt + 1 : 60)));
        const int heardBefore = receivers.countDowns;
        AdvanceSeconds(*hub, 60 - noticedAt);
        EXPECT_EQ(timers, 1);
        EXPECT_EQ(timer.ElapsedSeconds(), 0);
        if (c.secondReceiver) {
            EXPECT_EQ(receivers.countDowns, heardBefore + 60 - noticedAt);
        }
        EXPECT_EQ(hub->PendingCount(), 1u);
    }
}

// A receiver that comes back after the instance fell asleep wakes it on the next second.
TEST(LontickerReceiverLoss, ANewReceiverAfterTheLossWakesItAgain) {
    auto hub = TickHub::CreateManual();
    Lonticker timer(hub);
    ASSERT_TRUE(timer.SetIntervalMinutes(1));
    auto receiver = std::make_unique<QObject>();
    std::vector<int> secondsLeft;
    const auto listen = [&] {
        QObject::connect(&timer, &Lonticker::CountDown, receiver.get(),
                         [&](int, int, int, int, int, int m, int s) { secondsLeft.push_back(m * 60 + s); });
    };
    listen();
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 2);
    receiver = std::make_unique<QObject>();  // the old one goes, a new one waits unconnected
    AdvanceSeconds(*hub, 8);
    ASSERT_EQ(hub->NextDue(), TickTime(seconds(60)));
    listen();
    AdvanceSeconds(*hub, 2);
    EXPECT_EQ(secondsLeft, (std::vector<int>{59, 58, 49, 48}));
}

}  // namespace
}  // namespace plandrel::test
