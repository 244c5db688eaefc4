#include <gtest/gtest.h>

#include <QTimer>

#include "service/schedule/run_slices.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using StartedNames = std::vector<std::string>;

// Every start takes 8 ms of a clock the test keeps: a 20 ms slice holds three.
class RunSlicesTest : public ::testing::Test {
protected:
    RunSlices slices_{[this](const std::string& name) {
                          started_.push_back(name);
                          now_ += 8ms;
                      },
                      20ms, [this] { return now_; }};
    RunSlices::Instant now_{};
    StartedNames started_;
};

TEST_F(RunSlicesTest, ABurstStartsInSlicesInItsOrderAndALaterDueStartGoesFirst) {
    for (int i = 0; i < 10; ++i) slices_.Run("T" + std::to_string(i));
    slices_.Run("T3");  // due again while its start waits: still one start
    EXPECT_EQ(started_, (StartedNames{"T0", "T1", "T2"})) << "no more than the slice's time in the turn that asked";
    EXPECT_EQ(slices_.Waiting(), 7u);

    // Something else the loop does while the burst drains: a 1 s task falls due a second later.
    std::size_t startedWhenTheLoopCameRound = 0;
    QTimer::singleShot(0, [&] {
        startedWhenTheLoopCameRound = started_.size();
        now_ = RunSlices::Instant(1500ms);
        slices_.Run("Takt");
    });
    ASSERT_TRUE(testing::WaitUntil([&] { return slices_.Waiting() == 0; }, 10s));
    EXPECT_EQ(startedWhenTheLoopCameRound, 6u) << "one more slice, then the loop's other work";
    EXPECT_EQ(started_, (StartedNames{"T0", "T1", "T2", "T3", "T4", "T5", "Takt", "T6", "T7", "T8", "T9"}));
}

TEST_F(RunSlicesTest, ASingleStartIsAtOnceAndAClearDropsWhatWaits) {
    slices_.Run("Solo");
    EXPECT_EQ(started_, StartedNames{"Solo"});
    QCoreApplication::processEvents();  // the turn ends
    for (const char* name : {"A", "B", "C", "D", "E"}) slices_.Run(name);
    slices_.Clear();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(started_, (StartedNames{"Solo", "A", "B", "C"}));
    EXPECT_EQ(slices_.Waiting(), 0u);
}

}  // namespace
}  // namespace plandrel
