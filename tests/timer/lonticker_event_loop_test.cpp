// The wiring to the real monotonic clock and the Qt event loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plandrel
