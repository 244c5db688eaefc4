// quenrow beside a real zorbex: while the service runs, the task list shows its answer and
// "Jetzt ausführen" makes it run the selected task; once it stops, the log speaks again and
// the command is disabled.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_health_monitor.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "recording_dialogs.h"
#include "window_fixture.h"
#include "resources/config_text.h"
#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "tests/common/config_fixtures.h"
#include "tests/common/service_run.h"

namespace plandrel::testing {
namespace {

using namespace std::chrono_literals;

// Plays one long scenario with a running service and a MainWindow on the same install folder. The
// shell scripts leave traces outside the window, count() reads the service's log and monitor()
// tells what the window believes, so each claim of the window can be held against what happened.
// The order matters: the config is saved before the service starts, the window opens once the
// socket and a first failure exist, and the service is stopped last, when the log alone must tell
// the same runs.
QString S(ConfigText id) { return ConfigStrings().qtext(id); }

class RunNowWithService : public ::testing::Test {
protected:
    // The shebang and mode 0755 let the file be started directly as a task's program; without the
    // execute bits the start itself would fail and no script would run.
    std::filesystem::path script(const std::string& name, const std::string& body) {
        const auto file = work_.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }
    // Reads the log anew at each call, so it can serve as a polling condition. Entries are
    // compared whole as "source|message": a message with one more line of output doesn't count.
    std::size_t count(const std::string& entry) const {
        const auto entries = LogEntries(install_ / "log.xml");
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    TaskHealthMonitor& monitor() const { return *window_->findChild<TaskHealthMonitor*>(); }
    QAction* runNow() const { return window_->toolbarButton(QStringLiteral("RunNow")); }
    void select(const char* task) const { SelectTaskNamed(window_->taskPage(), QString::fromUtf8(task)); }
    // The monitor asks as the log page's timer would, until `condition` holds.
    bool refreshUntil(const std::function<bool()>& condition) {
        // qWaitFor handles events between its tries, which lets an answer that comes later reach
        // the monitor. After 15 seconds without success it returns false.
        return QTest::qWaitFor(
            [&] {
                monitor().refresh();
                return condition();
            },
            15000);
    }

    ServiceInstall install_;
    TempDir work_;
    // Members are destroyed in reverse order, so the window goes first, while the dialogs and
    // folders handed to it still exist.
    RecordingDialogs dialogs_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(RunNowWithService, TheListShowsTheServicesAnswerAndRunNowStartsTheTask) {
    const auto marks = work_ / "marks";
    const auto mark = script("mark", "echo run >> \"$1\"");
    const auto fail = script("fail", "echo kaputt; exit 3");
    // With 3600 seconds "Markieren" stays unstarted until the test triggers it, while "Scheitern"
    // with 2 seconds soon supplies a failure to show.
    ASSERT_TRUE(SaveConfig(install_ / "config.xml",
                           ConfigWithTasks({IntervalTask("Markieren", mark.string(), marks.string(), 3600),
                                            IntervalTask("Scheitern", fail.string(), "", 2),
                                            IntervalTask("Fehlt", (work_ / "gibt-es-nicht").string(), "", 3600)}),
                           PasswordCipher(PassPhrase::Delivered())));
    ServiceRun run(install_.path());
    // Both the exit status and the echoed output land in one entry: "exit 3" gives the first line,
    // "kaputt" the second.
    const std::string failed = "Scheitern|Der Task wurde mit dem Status 3 beendet.\nkaputt";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(install_ / "zorbex.sock") && count(failed) >= 1; }, 20s))
        << ReadFile(install_ / "stderr.txt");

    window_ = std::make_unique<MainWindow>(install_.path(), dialogs_);
    window_->startUp();
    // Drops whatever startUp() asked, so that the check after the run sees only dialogs the run
    // caused.
    dialogs_.asked.clear();
    ASSERT_TRUE(refreshUntil([&] { return monitor().link() == TaskHealthMonitor::Link::Connected; }));

    // The service's own view: its failing task in red, the other one not run yet.
    const auto failing = monitor().lineOf("Scheitern");
    ASSERT_TRUE(failing);
    EXPECT_TRUE(failing->failed()) << *failing->lastResult;
    EXPECT_FALSE(failing->lastStart.isEmpty());
    const auto waiting = monitor().lineOf("Markieren");
    ASSERT_TRUE(waiting) << "the service lists every task it loaded";
    EXPECT_FALSE(waiting->lastResult);
    EXPECT_TRUE(waiting->lastStart.isEmpty());

    EXPECT_FALSE(runNow()->isEnabled()) << "nothing selected";
    EXPECT_EQ(runNow()->toolTip(), S(ConfigText::RunNowNeedsSelection));
    select("Markieren");
    ASSERT_TRUE(runNow()->isEnabled());
    EXPECT_EQ(runNow()->toolTip(), S(ConfigText::RunTaskNowTip));
    runNow()->trigger();
    // The exact text "run\n" proves a single start; a second one would leave "run\nrun\n" and a
    // log count of 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(marks) == "run\n" && count("Markieren|Ausgeführt") == 1; }, 10000))
        << ReadFile(marks);
    EXPECT_TRUE(refreshUntil([&] {
        const auto line = monitor().lineOf("Markieren");
        return line && line->lastResult == "started" && !line->lastStart.isEmpty();
    }));
    EXPECT_TRUE(dialogs_.asked.empty()) << dialogs_.asked.front().text.toStdString();

    // A task added in the window but not saved is unknown to the service: the refusal says so.
    TaskPage& page = window_->taskPage();
    page.cmbTaskType->setCurrentIndex(0);
    page.txtTaskName->setText(QStringLiteral("Neu"));
    page.txtPath->setText(QString::fromStdString(mark.string()));
    page.optIntervall->setChecked(true);
    page.txtIntHour->setText(QStringLiteral("01"));
    page.txtIntMinute->setText(QStringLiteral("00"));
    page.txtIntSecond->setText(QStringLiteral("00"));
    // With a task in the editor this button puts it into the list, so "Neu" can be selected though
    // config.xml doesn't have it.
    page.btnRemoveTask->click();
    dialogs_.asked.clear();
    select("Neu");
    runNow()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.asked.empty(); }, 10000));
    EXPECT_EQ(dialogs_.asked.front().text, S(ConfigText::RunNowUnknownTask).arg(QStringLiteral("Neu")));

    // A task whose program is missing did not start: the refusal gives the entry's reason.
    dialogs_.asked.clear();
    // This task is in the saved config, so the service knows it and fails only at starting it.
    select("Fehlt");
    runNow()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.asked.empty(); }, 10000));
    EXPECT_EQ(dialogs_.asked.front().text,
              S(ConfigText::RunNowRefused).arg(QStringLiteral("Fehlt"), QStringLiteral("Die angegebene Datei wurde nicht gefunden")));

    // Without the service the log tells the last runs, and the command says why it is off.
    ::kill(run.pid(), SIGTERM);
    // Waiting for the exit makes sure that the process is gone before the monitor asks again.
    ASSERT_EQ(run.wait(20s), 0);
    ASSERT_TRUE(refreshUntil([&] { return monitor().link() == TaskHealthMonitor::Link::NotRunning; }));
    PageCommands::run(window_->commands().loadLogFile);
    EXPECT_FALSE(runNow()->isEnabled());
    EXPECT_EQ(runNow()->toolTip(), S(ConfigText::RunNowNeedsService));
    const auto fromLog = monitor().lineOf("Markieren");
    ASSERT_TRUE(fromLog);
    // The log's "Ausgeführt" must yield the same "started" the service reported, so the change of
    // source is not visible in the list.
    EXPECT_EQ(fromLog->lastResult, "started");
    EXPECT_FALSE(fromLog->lastStart.isEmpty());
    const auto failedFromLog = monitor().lineOf("Scheitern");
    ASSERT_TRUE(failedFromLog);
    EXPECT_TRUE(failedFromLog->failed());
}

}  // namespace
}  // namespace plandrel::testing
