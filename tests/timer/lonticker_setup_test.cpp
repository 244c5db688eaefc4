// Interval overflow, stored properties, the factory, switching CountDown receivers on
// and off while counting, and handlers that delete timers.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/timer/tick_recorder.h"
#include "timer/lonticker_property_bag.h"

namespace plandrel::test {
namespace {

// A row first brings the timer to a valid interval, then tries one assignment to a single part.
// Seconds have no starting column, so they are 0 before that try.
struct OverflowCase {
    const char* name;
    int days, hours, minutes;  // set first, must be accepted
    char part;                 // then this part ('d', 'h', 'm', 's') ...
    int value;                 // ... gets this value, which must be refused
};

TEST(LontickerInterval, AssignmentOutsideThe32BitTotalIsRefusedAndChangesNothing) {
    // 24856 days are 2147558400 seconds, past the 32-bit limit of 2147483647, while 24855 days are
    // 2147472000 and leave room for 11647 more. 24000 days (2073600000) and 30000 hours
    // (108000000) each fit, but their sum of 2181600000 does not.
    const OverflowCase cases[] = {
        {"days alone", 0, 0, 0, 'd', 24856},
        {"seconds on top of the largest day count", 24855, 0, 0, 's', 100000},
        {"negative hours", 0, 0, 0, 'h', -600000},
        {"partial sum of days and hours", 24000, 0, 0, 'h', 30000},
        {"minutes product", 0, 0, 0, 'm', std::numeric_limits<int>::max()},
        {"intermediate overflow though the sum would fit", 0, -100000, 0, 'd', 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hub = TickHub::CreateManual();
        Lonticker timer(hub);
        ASSERT_TRUE(timer.SetIntervalDays(c.days));
        ASSERT_TRUE(timer.SetIntervalHours(c.hours));
        ASSERT_TRUE(timer.SetIntervalMinutes(c.minutes));
        // The timer runs for 3 s before the refused value arrives, so a refusal that restarted the
        // count would show in ElapsedSeconds.
        timer.SetEnabled(true);
        AdvanceSeconds(*hub, 3);
        const int total = timer.TotalSeconds();

        bool accepted = true;
        switch (c.part) {
            case 'd': accepted = timer.SetIntervalDays(c.value); break;
            case 'h': accepted = timer.SetIntervalHours(c.value); break;
            case 'm': accepted = timer.SetIntervalMinutes(c.value); break;
            default: accepted = timer.SetIntervalSeconds(c.value); break;
        }
        EXPECT_FALSE(accepted);
        EXPECT_EQ(timer.IntervalDays(), c.days);
        EXPECT_EQ(timer.IntervalHours(), c.hours);
        EXPECT_EQ(timer.IntervalMinutes(), c.minutes);
        EXPECT_EQ(timer.IntervalSeconds(), 0);
        EXPECT_EQ(timer.TotalSeconds(), total);
        // With a total of zero nothing is counted although the timer is enabled, so the rows that
        // start from zero expect 0. The row that starts at -100000 hours has a negative total and
        // still expects 3.
        EXPECT_EQ(timer.ElapsedSeconds(), total == 0 ? 0 : 3);
    }
}

TEST(LontickerInterval, LargestTotalsAreAccepted) {
    Lonticker timer(TickHub::CreateManual());
    EXPECT_TRUE(timer.SetIntervalDays(24855));
    // 24855 * 86400 is 2147472000 and still fits an int, so the subtraction gives 11647 without
    // overflow. Days and seconds then add up to exactly the largest int: the limit itself is
    // accepted.
    EXPECT_TRUE(timer.SetIntervalSeconds(std::numeric_limits<int>::max() - 24855 * 86400));
    EXPECT_EQ(timer.TotalSeconds(), std::numeric_limits<int>::max());
}

TEST(LontickerProperties, NewControlStoresOnlyItsDisabledState) {
    Lonticker timer(TickHub::CreateManual());
    EXPECT_FALSE(timer.Enabled());
    LontickerPropertyBag bag;
    timer.SaveProperties(bag);
    // Interval parts equal to their default of 0 are left out of the bag. Enabled is written
    // because false differs from its stored default, which is true.
    EXPECT_EQ(bag.Names(), QStringList{"Enabled"});
    // The fallback passed here is true, so the false must come from the stored entry, found in
    // spite of the different case.
    EXPECT_EQ(bag.Read("ENABLED", true), QVariant(false));
}

// A new timer is disabled, yet loading a bag without an Enabled entry turns it on. A disabled
// timer therefore has to be stored with an explicit false, or it would come back enabled.
TEST(LontickerProperties, EmptyBagGivesTheStoredDefaultsEnabledTrue) {
    Lonticker timer(TickHub::CreateManual());
    ASSERT_TRUE(timer.LoadProperties(LontickerPropertyBag{}));
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.TotalSeconds(), 0);
}

TEST(LontickerProperties, TemplateCopiesThroughTheBagWithCaseInsensitiveNames) {
    auto hub = TickHub::CreateManual();
    Lonticker verifyTemplate(hub);  // the service's verification template
    ASSERT_TRUE(verifyTemplate.SetIntervalSeconds(20));
    LontickerPropertyBag bag;
    verifyTemplate.SaveProperties(bag);
    EXPECT_TRUE(bag.Contains("intervalseconds"));
    EXPECT_FALSE(bag.Contains("IntervalMinutes"));  // equal to its default

    Lonticker copy(hub);
    ASSERT_TRUE(copy.LoadProperties(bag));
    EXPECT_EQ(copy.IntervalSeconds(), 20);
    EXPECT_EQ(copy.TotalSeconds(), 20);
    EXPECT_FALSE(copy.Enabled());

    // This bag has neither seconds nor Enabled, and a load replaces the earlier state instead of
    // adding to it. The 20 seconds fall back to 0, so the total is 3600 + 1800 = 5400 and not
    // 5420, and the timer is switched on.
    LontickerPropertyBag handWritten;
    handWritten.Write("intervalhours", 1, 0);
    handWritten.Write("INTERVALMINUTES", 30, 0);
    ASSERT_TRUE(copy.LoadProperties(handWritten));
    EXPECT_EQ(copy.TotalSeconds(), 5400);
    EXPECT_TRUE(copy.Enabled());
}

// Both bags lack an Enabled entry, which would switch the timer on if the load went through. A
// timer still disabled and still at 7 s shows that a refused load applies no part of the bag.
TEST(LontickerProperties, LoadRefusesOverflowAndNonNumbersWithoutChangingAnything) {
    Lonticker timer(TickHub::CreateManual());
    ASSERT_TRUE(timer.SetIntervalSeconds(7));
    LontickerPropertyBag tooLong;
    tooLong.Write("IntervalDays", 30000, 0);
    EXPECT_FALSE(timer.LoadProperties(tooLong));
    LontickerPropertyBag notANumber;
    notANumber.Write("IntervalMinutes", "zehn", 0);
    EXPECT_FALSE(timer.LoadProperties(notANumber));
    EXPECT_EQ(timer.IntervalDays(), 0);
    EXPECT_EQ(timer.TotalSeconds(), 7);
    EXPECT_FALSE(timer.Enabled());
}

TEST(LontickerFactory, CreatesOnlyByTheRegisteredIdentifier) {
    QObject owner;
    const struct {
        const char* identifier;
        bool creates;
    } cases[] = {{"LontickerOCX.Lonticker", true},
                 {"lontickerocx.LONTICKER", true},
                 {"Lonticker", false},
                 {"LontickerOCX.Lonticker2", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A created timer is a child of owner, which deletes it at the end of the test. An unknown
        // identifier gives null.
        Lonticker* timer = CreateLontickerByIdentifier(c.identifier, &owner);
        EXPECT_EQ(timer != nullptr, c.creates);
        if (!timer) continue;
        EXPECT_EQ(timer->parent(), &owner);
        EXPECT_FALSE(timer->Enabled());
        EXPECT_EQ(timer->TotalSeconds(), 0);
    }
}

TEST(LontickerReceivers, SleepsUntilItsDeadlineWhenNobodyListensToCountDown) {
    auto hub = TickHub::CreateManual();
    Lonticker timer(hub);
    ASSERT_TRUE(timer.SetIntervalHours(1));
    timer.SetEnabled(true);
    AdvanceSeconds(*hub, 100);
    EXPECT_EQ(timer.ElapsedSeconds(), 100);
    EXPECT_EQ(hub->PendingCount(), 1u);

    // A listener arriving mid-interval hears the true remainder.
    std::vector<int> secondsLeft;
    // This object is the context of the connection below: Qt drops the connection when it is
    // destroyed, so the lambda is not called after the reset.
    auto listener = std::make_unique<QObject>();
    QObject::connect(&timer, &Lonticker::CountDown, listener.get(),
                     [&](int, int, int, int, int h, int m, int s) {
                         secondsLeft.push_back(h * 3600 + m * 60 + s);
                     });
    // 100 s have passed, so 3500 are left when the listener arrives, and the next two ticks report
    // 3499 and 3498.
    AdvanceSeconds(*hub, 2);
    EXPECT_EQ(secondsLeft, (std::vector<int>{3499, 3498}));

    // The listener goes away (destroyed, not disconnected); the count goes on silently.
    listener.reset();
    int timers = 0;
    QObject::connect(&timer, &Lonticker::Timer, [&] { ++timers; });
    // 102 s and 3497 s make 3599, one second short of the hour, so Timer must still be silent.
    AdvanceSeconds(*hub, 3497);
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(timer.ElapsedSeconds(), 3599);
    AdvanceSeconds(*hub, 1);
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(secondsLeft.size(), 2u);
}

// The service's check timers are children of the object that receives their CountDown;
// destroying it once hung the service's exit for good whenever Qt's pooled connection
// lock of the receiver was also that of one of the timers. Enough timers make that
// certain; a watchdog turns a hang into a failure.
TEST(LontickerListeners, DestroyingAReceiverOfManyTimersNeitherHangsNorStopsTheCount) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The thread starts before the setup, so its 20 s cover building and ticking the timers as
    // well as destroying the receiver.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
            std::fprintf(stderr, "destroying the receiver did not return within 20 s\n");
            // _Exit skips destructors and exit handlers, which could themselves wait for the
            // thread that hangs.
            std::_Exit(1);
        }
    });

    auto hub = TickHub::CreateManual();
    auto receiver = std::make_unique<QObject>();
    std::vector<std::unique_ptr<Lonticker>> timers;
    int countDowns = 0;
    for (int i = 0; i < 600; ++i) {
        // A later emplace_back may move the vector's elements, so this reference is good for one
        // iteration. The timers themselves stay in place because the vector holds pointers to
        // them.
        auto& timer = timers.emplace_back(std::make_unique<Lonticker>(hub));
        ASSERT_TRUE(timer->SetIntervalSeconds(5));
        timer->SetEnabled(true);
        QObject::connect(timer.get(), &Lonticker::CountDown, receiver.get(), [&] { ++countDowns; });
    }
    AdvanceSeconds(*hub, 2);
    EXPECT_EQ(countDowns, 2 * 600);

    receiver.reset();
    {
        // done changes under the mutex, so the watchdog either sees it when testing its condition
        // or is already waiting when the notification comes.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    int fired = 0;
    for (auto& timer : timers) QObject::connect(timer.get(), &Lonticker::Timer, [&] { ++fired; });
    // These 3 s complete the five-second interval, so each timer fires once, while countDowns
    // stays at 1200 without its receiver.
    AdvanceSeconds(*hub, 3);
    EXPECT_EQ(fired, 600);
    EXPECT_EQ(countDowns, 2 * 600);
}

TEST(LontickerHandlers, ATimerMayDeleteItselfAndOthersDueAtTheSameInstant) {
    auto hub = TickHub::CreateManual();
    auto* first = new Lonticker(hub);
    auto* second = new Lonticker(hub);
    auto* third = new Lonticker(hub);
    int thirdFired = 0;
    for (auto* t : {first, second, third}) ASSERT_TRUE(t->SetIntervalSeconds(5));
    // The captured pointers live in the test function, not in the timer. Deleting the sender comes
    // last, so the handler touches nothing of it afterwards.
    QObject::connect(first, &Lonticker::Timer, [&] {
        delete second;
        delete first;
    });
    QObject::connect(third, &Lonticker::Timer, [&] { ++thirdFired; });
    QObject::connect(third, &Lonticker::CountDown, [&](int, int, int, int, int, int, int s) {
        // CountDown with 0 comes before Timer within one tick. Switching off here prevents the
        // next interval, not the Timer that is due.
        if (s == 0) third->SetEnabled(false);  // the tick still ends with Timer
    });
    for (auto* t : {first, second, third}) t->SetEnabled(true);
    // All three are due at second 5, and 12 s would reach a second round at 10. One firing and an
    // empty hub show that the deleted and disabled timers left no entry behind.
    AdvanceSeconds(*hub, 12);
    EXPECT_EQ(thirdFired, 1);
    EXPECT_EQ(hub->PendingCount(), 0u);
    delete third;
}

}  // namespace
}  // namespace plandrel::test
