// quenrow's next run of a task is the one "zorbex --list" shows for the same real service,
// and it stays put between looks; without the service both read it from the schedule, and a
// task that only counts an interval shows no invented time in quenrow.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include <QDateTime>
#include <QListView>
#include <QRegularExpression>
#include <QTest>

#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_health_monitor.h"
#include "config_app/task_page/task_list_delegate.h"
#include "config_app/task_page/task_page.h"
#include "recording_dialogs.h"
#include "tests/common/config_fixtures.h"
#include "tests/common/service_run.h"
#include "refresh_until.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

using namespace std::chrono_literals;

const QString kNextRun = QStringLiteral("nächster Lauf: ");

class NextRunBesideService : public ::testing::Test {
protected:
    TaskHealthMonitor& monitor() const { return *window_->findChild<TaskHealthMonitor*>(); }
    bool refreshUntil(const std::function<bool()>& condition) { return RefreshUntil(monitor(), condition); }
    // What the task list shows of `task` after its name.
    QString quietPart(const std::string& task) const {
        const TaskPage& page = window_->taskPage();
        auto* delegate = qobject_cast<TaskListDelegate*>(page.lstWatchTasks->itemDelegate());
        const std::optional<int> row = page.tasks->rowNamed(QString::fromStdString(task));
        if (!delegate || !row) return QStringLiteral("(not listed)");
        return delegate->partsOf(page.tasks->at(*row)).quiet;
    }
    // The next run in the task list ("16.12.2026 09:10:00"); empty when it shows none.
    QString shownNextRun(const std::string& task) const {
        const QString quiet = quietPart(task);
        const auto at = quiet.indexOf(kNextRun);
        return at < 0 ? QString() : quiet.mid(at + kNextRun.size(), 19);
    }
    // The next run in the line of `task` in the table of zorbex --list (its first time),
    // which must exit with `status`.
    QDateTime listedNextRun(const std::string& task, int status) {
        const QString line = QString::fromStdString(listLine(task, status));
        const QRegularExpressionMatch time = QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d")).match(line);
        EXPECT_TRUE(time.hasMatch()) << line.toStdString();
        return Shown(time.captured());
    }
    static QDateTime Shown(const QString& text) { return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss")); }
    // The line of `task` in the table of zorbex --list, which must exit with `status`.
    std::string listLine(const std::string& task, int status) {
        const CliResult list = RunZorbex(install_.path(), "--list", work_.path());
        EXPECT_EQ(list.status, status) << list.err;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(task + "  ", 0) == 0) return line;
        ADD_FAILURE() << task << " not in\n" << list.out;
        return {};
    }

    ServiceInstall install_;
    TempDir work_;
    RecordingDialogs dialogs_;
    std::unique_ptr<MainWindow> window_;
    std::size_t monitorAnswers_ = 0;
};

TEST_F(NextRunBesideService, TheTaskListShowsTheNextRunZorbexListShows) {
    const std::vector<std::string> names = {"Stündlich", "Nachts"};
    ASSERT_TRUE(SaveConfig(install_ / "config.xml",
                           ConfigWithTasks({IntervalTask(names[0], "/bin/true", "", 3600), StartTimeTask(names[1], "/bin/true", 3, 15, 0)}),
                           PasswordCipher(PassPhrase::Delivered())));
    ServiceRun run(install_.path());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(install_ / "zorbex.sock"); }, 20s)) << ReadFile(install_ / "stderr.txt");
    window_ = std::make_unique<MainWindow>(install_.path(), dialogs_);
    window_->startUp();
    ASSERT_TRUE(refreshUntil([&] { return monitor().link() == TaskHealthMonitor::Link::Connected; }));
    QObject::connect(&monitor(), &TaskHealthMonitor::changed, [this] { ++monitorAnswers_; });

    // Two looks a few seconds apart: a next run counted from the look would move on with
    // it. The service's plan keeps its answer until it passes, so both views agree exactly.
    const QDateTime firstLook = QDateTime::currentDateTime();
    std::map<std::string, QDateTime> firstShown;
    for (int look = 0; look < 2; ++look) {
        SCOPED_TRACE(look);
        if (look == 1) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return firstLook.secsTo(QDateTime::currentDateTime()) >= 3; }, 10000));
            const std::size_t before = monitorAnswers_;
            ASSERT_TRUE(refreshUntil([&] { return monitorAnswers_ > before; }));
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const QDateTime shown = Shown(shownNextRun(name));
            ASSERT_TRUE(shown.isValid()) << quietPart(name).toStdString();
            EXPECT_EQ(shown, listedNextRun(name, 0)) << shownNextRun(name).toStdString();
            if (look == 0) firstShown[name] = shown;
            else EXPECT_EQ(shown, firstShown[name]) << "the next run stays put between looks";
        }
    }

    ::kill(run.pid(), SIGTERM);
    ASSERT_EQ(run.wait(20s), 0);
    ASSERT_TRUE(refreshUntil([&] { return monitor().link() == TaskHealthMonitor::Link::NotRunning; }));
    // Without a service: the start time is the schedule's, read alike by both programs...
    const QString nightly = shownNextRun(names[1]);
    ASSERT_TRUE(Shown(nightly).isValid()) << quietPart(names[1]).toStdString();
    EXPECT_EQ(Shown(nightly), listedNextRun(names[1], 3)) << nightly.toStdString();
    EXPECT_TRUE(nightly.endsWith(QStringLiteral(" 03:15:00")));
    // ...and the interval, whose count begins with the service, has no time to show.
    EXPECT_EQ(quietPart(names[0]), QStringLiteral("alle 01:00:00"));
}

}  // namespace
}  // namespace plandrel::testing
