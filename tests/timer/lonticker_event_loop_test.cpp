// The wiring to the real monotonic clock and the Qt event loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "timer/lonticker.h"

namespace plandrel {
namespace {

TEST(LontickerEventLoop, FiresOneSecondAfterEnablingWithAndWithoutCountDownReceiver) {
    Lonticker listened;
    Lonticker silent;
    ASSERT_TRUE(listened.SetIntervalSeconds(1));
    ASSERT_TRUE(silent.SetIntervalSeconds(1));
    std::vector<int> countDowns;
    QObject::connect(&listened, &Lonticker::CountDown,
                     [&](int, int, int, int, int, int, int s) { countDowns.push_back(s); });
    qint64 listenedAt = -1, silentAt = -1;
    QElapsedTimer clock;
    QEventLoop loop;
    auto quitWhenBoth = [&] {
        if (listenedAt >= 0 && silentAt >= 0) loop.quit();
    };
    QObject::connect(&listened, &Lonticker::Timer, [&] {
        if (listenedAt < 0) listenedAt = clock.elapsed();
        quitWhenBoth();
    });
    QObject::connect(&silent, &Lonticker::Timer, [&] {
        if (silentAt < 0) silentAt = clock.elapsed();
        quitWhenBoth();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // bound, not a budget

    clock.start();
    listened.SetEnabled(true);
    silent.SetEnabled(true);
    loop.exec();

    EXPECT_GE(listenedAt, 1000);
    EXPECT_GE(silentAt, 1000);
    ASSERT_FALSE(countDowns.empty());
    EXPECT_EQ(countDowns.front(), 0);
}

// The thread is blocked for 3.5 s between two ticks of a one-second timer. The ticks that
// fell due meanwhile come as one late tick, not as a burst of four; the ones after it keep
// their grid.
TEST(LontickerEventLoop, ABlockedThreadGetsOneLateTickNotABurst) {
    Lonticker listened;
    Lonticker silent;
    ASSERT_TRUE(listened.SetIntervalSeconds(1));
    ASSERT_TRUE(silent.SetIntervalSeconds(1));
    QObject::connect(&listened, &Lonticker::CountDown, [](int, int, int, int, int, int, int) {});
    QElapsedTimer clock;
    std::vector<qint64> listenedAt, silentAt;
    QObject::connect(&listened, &Lonticker::Timer, [&] { listenedAt.push_back(clock.elapsed()); });
    QObject::connect(&silent, &Lonticker::Timer, [&] { silentAt.push_back(clock.elapsed()); });
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(3500)); });
    QTimer::singleShot(6700, &loop, &QEventLoop::quit);

    clock.start();
    listened.SetEnabled(true);
    silent.SetEnabled(true);
    loop.exec();

    for (const auto* at : {&listenedAt, &silentAt}) {
        ASSERT_GE(at->size(), 3u);
        EXPECT_LE(at->size(), 4u) << "ticks 1, one late tick after the block, then 6 (perhaps not yet)";
        for (std::size_t i = 1; i < at->size(); ++i)
            EXPECT_GE((*at)[i] - (*at)[i - 1], 500) << "tick " << i + 1 << " came in a burst";
        EXPECT_GE((*at)[1], 5000);
        EXPECT_LT((*at)[1], 5500) << "the late tick comes as soon as the thread is free";
    }
}

}  // namespace
}  // namespace plandrel
