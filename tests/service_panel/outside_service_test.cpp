// The service panel beside a real zorbex started by hand (systemd, mocked, has its unit
// inactive): the panel follows that process itself. Its end shows at once, Stop and the
// after-save reload reach it through its control socket, and systemd is not asked to do
// what it cannot.
#include <signal.h>

#include <algorithm>
#include <chrono>

#include <QElapsedTimer>
#include <QTimer>

#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "service_feature_fixture.h"
#include "tests/common/config_fixtures.h"
#include "tests/common/service_run.h"

namespace plandrel::testing {
namespace {

using namespace std::chrono_literals;
using test::SystemBusEnvironment;

const std::string kStarted = "zorbex| [plandrel Dienst gestartet]";

class HandStartedService : public ServiceFeatureTest {
protected:
    void SetUp() override {
        ServiceFeatureTest::SetUp();
        installService("inactive");
        ASSERT_TRUE(SaveConfig(install_ / "config.xml", ConfigWithTasks({IntervalTask("Nacht", "/bin/true", "", 3600)}),
                               PasswordCipher(PassPhrase::Delivered())));
        run_ = std::make_unique<ServiceRun>(install_.path());
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(install_ / "zorbex.sock") && starts() == 1; }, 20s))
            << ReadFile(install_ / "stderr.txt");
        open();
        ASSERT_EQ(look(), outsideLook());
    }
    std::filesystem::path programDirectory() const override { return install_.path(); }
    std::size_t starts() const {
        const auto entries = LogEntries(install_ / "log.xml");
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), kStarted));
    }
    static Look outsideLook() {
        return {ConfigStrings().qtext(ConfigText::ServiceOutsideSystemd), QStringLiteral("play_green"), QStringLiteral("stop_red")};
    }
    // Once the process is gone, how long the panel takes to show it stopped (-1: never).
    qint64 millisecondsUntilStoppedLook() {
        QElapsedTimer since;
        since.start();
        return panelComesToShow(StoppedLook()) ? since.elapsed() : -1;
    }

    ServiceInstall install_;
    std::unique_ptr<ServiceRun> run_;
};

TEST_F(HandStartedService, ItsEndShowsWithinTwoSecondsOfTheProcessEnding) {
    ASSERT_EQ(::kill(run_->pid(), SIGTERM), 0);
    ASSERT_EQ(run_->wait(20s), 0);
    const qint64 took = millisecondsUntilStoppedLook();
    EXPECT_GE(took, 0) << look().text.toStdString();
    EXPECT_LE(took, 2000);
    EXPECT_FALSE(panel().tmrCheck->isActive()) << "no re-check was needed";
}

TEST_F(HandStartedService, StopGoesToItsSocketAndItsEndFollows) {
    ASSERT_TRUE(click(window->panel().ImgBtnStopService));
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    ASSERT_EQ(run_->wait(20s), 0) << "stopped as by SIGTERM";
    EXPECT_GE(millisecondsUntilStoppedLook(), 0) << look().text.toStdString();
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty()) << "systemd would stop its inactive unit, not this process";
    const auto entries = LogEntries(install_ / "log.xml");
    EXPECT_EQ(entries.back(), "zorbex| [plandrel Dienst gestopt]");
}

TEST_F(HandStartedService, SaveHasItReadTheSettingsAgain) {
    ASSERT_TRUE(saveAndWaitForThePanel());
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    // The socket answers once the reload is done: its entries are there already.
    EXPECT_EQ(starts(), 2u) << ReadFile(install_ / "stderr.txt");
    EXPECT_EQ(run_->wait(0s), -1) << "the same process goes on";
    EXPECT_EQ(look(), outsideLook());
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty()) << SystemBusEnvironment::callLog().join(' ').toStdString();
}

}  // namespace
}  // namespace plandrel::testing
