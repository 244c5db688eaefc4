// The service panel never waits for systemd on the window's thread: with the mock holding
// back its answers to LoadUnit (as a busy systemd would), each occasion returns at once,
// the window keeps handling events, and the look changes only when the answer comes.
// Occasions that overlap take their turns, so no answer older than the shown one wins.

#include <QDBusMessage>
#include <QTimer>
#include <string>
#include <vector>

#include "service_feature_fixture.h"

namespace plandrel::testing {
namespace {

using test::SystemBusEnvironment;

void HoldLoadUnitAnswers() { SystemBusEnvironment::control(QStringLiteral("HoldReplies"), {QStringLiteral("LoadUnit")}); }

// Sends the held answers; how many there were.
unsigned ReleaseAnswers() {
    const QDBusMessage released = SystemBusEnvironment::control(QStringLiteral("ReleaseReplies"));
    return released.arguments().isEmpty() ? 0u : released.arguments().constFirst().toUInt();
}

// True when the event loop runs a zero timer, i.e. the window is not blocked.
bool EventLoopRuns() {
    QTimer ticker;
    ticker.setSingleShot(true);
    QSignalSpy ticked(&ticker, &QTimer::timeout);
    ticker.start(0);
    return ticked.wait(5000);
}

void ChangeElsewhere(const char* active, const char* sub) {
    SystemBusEnvironment::control(QStringLiteral("SetUnitState"),
                                  {QStringLiteral("zorbex.service"), QString::fromLatin1(active), QString::fromLatin1(sub)});
}

enum class Occasion { Recheck, StartClick, StopClick };

struct HeldAnswerCase {
    const char* name;
    Occasion occasion;
    const char* activeState;  // before the occasion
    bool changedElsewhere;    // the unit stops while the answer is held
    Look after;
    friend void PrintTo(const HeldAnswerCase& c, std::ostream* out) { *out << c.name; }
};

class PanelWhileSystemdIsSlow : public ServiceFeatureTest, public ::testing::WithParamInterface<HeldAnswerCase> {};

TEST_P(PanelWhileSystemdIsSlow, ReturnsAtOnceAndShowsTheAnswerWhenItComes) {
    const HeldAnswerCase& c = GetParam();
    installService(c.activeState);
    open();
    silenceTheWatch();  // only the occasion under test asks
    const Look before = look();
    HoldLoadUnitAnswers();
    if (c.changedElsewhere) ChangeElsewhere("inactive", "dead");

    QSignalSpy shown(&panel(), &ServicePanel::statusShown);
    QSignalSpy handled(&panel(), &ServicePanel::commandHandled);
    switch (c.occasion) {
        case Occasion::Recheck: panel().tmrCheck_Timer(); break;
        case Occasion::StartClick: window->panel().ImgBtnStartService->click(); break;
        case Occasion::StopClick: window->panel().ImgBtnStopService->click(); break;
    }
    // Waiting for the answer would have blocked until the bus timeout and then shown
    // "not reachable"; the panel instead returned and the window goes on.
    ASSERT_TRUE(EventLoopRuns());
    EXPECT_EQ(look(), before) << "nothing shown before systemd answered";
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty()) << "no request before the state is known";

    EXPECT_EQ(ReleaseAnswers(), 1u) << "one question about the unit";
    QSignalSpy& done = c.occasion == Occasion::Recheck ? shown : handled;
    ASSERT_TRUE(done.wait(kAnswerWaitMs));
    EXPECT_EQ(look(), c.after);
    EXPECT_TRUE(dialogs.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Occasions, PanelWhileSystemdIsSlow,
    ::testing::Values(HeldAnswerCase{"Recheck", Occasion::Recheck, "active", true, StoppedLook()},
                      HeldAnswerCase{"Start", Occasion::StartClick, "inactive", false, RunningLook()},
                      HeldAnswerCase{"Stop", Occasion::StopClick, "active", false, StoppedLook()}),
    [](const ::testing::TestParamInfo<HeldAnswerCase>& info) { return std::string(info.param.name); });

// A click while a look waits for its answer acts after that look, on the state it showed:
// the stop neither asks nor stops before, and its own look is the last one.
TEST_F(ServiceFeatureTest, ClickWhileALookIsPendingTakesItsTurn) {
    installService("active");
    open();
    silenceTheWatch();
    HoldLoadUnitAnswers();
    std::vector<std::string> order;
    QObject listener;  // gone, with its connections, before `order`
    QObject::connect(&panel(), &ServicePanel::statusShown, &listener, [&order] { order.push_back("look"); });
    QObject::connect(&panel(), &ServicePanel::commandHandled, &listener, [&order] { order.push_back("stop"); });
    QSignalSpy handled(&panel(), &ServicePanel::commandHandled);

    panel().tmrCheck_Timer();
    window->panel().ImgBtnStopService->click();
    ASSERT_TRUE(EventLoopRuns());
    EXPECT_EQ(ReleaseAnswers(), 1u) << "the stop asked only after the look had its answer";
    ASSERT_TRUE(handled.wait(kAnswerWaitMs));
    EXPECT_EQ(order, (std::vector<std::string>{"look", "stop"}));
    EXPECT_EQ(look(), StoppedLook());
    EXPECT_EQ(SystemBusEnvironment::callLog(), (QStringList{QStringLiteral("StopUnit zorbex.service")}));
}

// systemd may report many changes while it is slow: looks asked for while one is waiting
// for its turn are that one look, asked once when its turn comes.
TEST_F(ServiceFeatureTest, LooksAskedWhileOneWaitsAreAskedOnce) {
    installService("active");
    open();
    silenceTheWatch();
    HoldLoadUnitAnswers();
    QSignalSpy shown(&panel(), &ServicePanel::statusShown);
    panel().tmrCheck_Timer();  // under way, its answer held
    panel().tmrCheck_Timer();  // waits for its turn
    panel().showServiceStatus(false);  // joins the waiting one

    // Each release answers the questions asked so far; held again at once, so that the
    // next look's question (asked as soon as the previous look is shown) waits too.
    EXPECT_EQ(ReleaseAnswers(), 1u);
    HoldLoadUnitAnswers();
    ASSERT_TRUE(shown.wait(kAnswerWaitMs));
    EXPECT_EQ(ReleaseAnswers(), 1u) << "the waiting look";
    HoldLoadUnitAnswers();
    ASSERT_TRUE(shown.wait(kAnswerWaitMs));
    EXPECT_EQ(ReleaseAnswers(), 0u) << "no third look";
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(look(), RunningLook());
}

}  // namespace
}  // namespace plandrel::testing
