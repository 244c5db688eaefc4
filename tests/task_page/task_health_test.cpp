// The task list's last start and result when no service answers: what log.xml says, kept
// up to date by the log page's timer, with a failure in red; and "Jetzt ausführen"
// disabled with the reason. A line too long for the list gives up its name first, never
// its result, and tells all of itself to its tooltip and to screen readers.
#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "common/event_log.h"
#include "config_app/log_page/log_viewer.h"
#include "config_app/task_page/run_now_command.h"
#include "config_app/task_page/task_health_monitor.h"
#include "config_app/task_page/task_list_delegate.h"
#include "config_app/task_page/task_page.h"
#include "platform/control/control_client.h"
#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "tests/common/config_fixtures.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

// Checks what the task list tells about last runs when only log.xml can be asked. The fixture
// saves a config, append() adds log entries, and open() or tick() makes the window read them; the
// outcome is then examined in the monitor's lines, in the texts and layout made from them, and in
// the painted pixels. Config and entries have to be written before open(), and entries added later
// show up only after a tick. Two tests at the side need no window: one for the layout of a line by
// width, one for the reasons given when a run is refused.
class TaskHealthTest : public WindowTest {
protected:
    void SetUp() override {
        // Hourly tasks with a harmless program, and no service is started here, so the log stays
        // exactly as the tests write it.
        std::vector<ConfigTask> tasks;
        for (const char* name : {"Sicherung", "Bericht", "Abmelden", "Neu"}) tasks.push_back(IntervalTask(name, "/bin/true", "", 3600));
        ASSERT_TRUE(SaveConfig(configFile(), ConfigWithTasks(tasks), PasswordCipher(PassPhrase::Delivered())));
    }
    void append(const char* time, const char* source, const char* message) {
        ASSERT_TRUE(AppendLogEntry(dir() / "log.xml", {time, source, message}));
    }
    TaskHealthMonitor& monitor() { return *window->findChild<TaskHealthMonitor*>(); }
    RunNowCommand& runNow() { return *window->findChild<RunNowCommand*>(); }
    // Fires the timer's signal through the meta-object, so a test needn't wait for the interval; a
    // false return means that nothing was invoked.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(window->findChild<LogViewer*>()->refreshTimer(), "timeout")); }
    void select(const char* task) { SelectTaskNamed(window->taskPage(), QString::fromUtf8(task)); }
    // Pixels of the task's line painted in the failure red.
    int redPixels(const char* task) {
        const TaskPage& page = window->taskPage();
        QListView* list = page.lstWatchTasks;
        // Grabs what the viewport really paints, since the colour is chosen while painting and
        // can't be read from the model.
        const QImage image = list->viewport()->grab().toImage();
        const std::optional<int> row = page.tasks->rowNamed(QString::fromUtf8(task));
        if (!row) {
            // An unlisted task fails the test here, and -1 also keeps a comparison with 0 from
            // passing by accident.
            ADD_FAILURE() << task << " is not listed";
            return -1;
        }
        // visualRect() is in viewport coordinates, which share their origin with the grabbed
        // image.
        const QRect line = list->visualRect(list->model()->index(*row, 0));
        int count = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Adds 1 for a strong red and 0 otherwise: (200, 30, 30) counts, while white (255,
                // 255, 255) and grey (120, 120, 120) fail on green and blue. Pale edges of
                // smoothed letters drop out too, so the count is lower than the inked area.
                count += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        return count;
    }
};

TEST_F(TaskHealthTest, WithoutAServiceTheLogTellsLastStartAndResult) {
    // Start and result come from different entries: the first one gives "Sicherung" its start at
    // 08:00:00, the one five seconds later its status 3.
    append("16.12.2026 08:00:00", "Sicherung", "Ausgeführt");
    append("16.12.2026 08:00:05", "Sicherung", "Der Task wurde mit dem Status 3 beendet.\nPlatte voll");
    append("16.12.2026 09:00:00", "Bericht", "Ausgeführt");
    append("16.12.2026 09:10:00", "Bericht", "Der Task wurde nicht gestartet, da er noch läuft.");
    append("16.12.2026 09:30:00", "Abmelden", "Die angegebene Datei wurde nicht gefunden");
    append("16.12.2026 10:00:00", "plandrel", "Dienst gestartet");
    open();
    ASSERT_EQ(window->taskPage().lstWatchTasks->model()->rowCount(), 4) << (dialogs.asked.empty() ? "" : dialogs.asked.front().text.toStdString());
    // The wide window leaves room for the result texts, whose painted pixels are counted below.
    window->resize(1800, 900);
    window->show();

    struct Case {
        const char* task;
        const char* lastStart;
        std::optional<std::string> result;
        const char* startText;
        const char* outcomeText;
    };
    // Each text brings its own leading separator, so an empty lastStart yields an empty text and
    // no stray dot. The stored result "status 3" is turned into the shown "Status 3", and
    // "started" into "gestartet", while other messages appear as logged.
    const Case cases[] = {
        {"Sicherung", "16.12.2026 08:00:00", "status 3", " · letzter Start: 16.12.2026 08:00:00", " · Ergebnis: Status 3"},
        // The overlap note is no result: the start stands.
        {"Bericht", "16.12.2026 09:00:00", "started", " · letzter Start: 16.12.2026 09:00:00", " · Ergebnis: gestartet"},
        // A start that failed has no "Ausgeführt": a result without a start.
        {"Abmelden", "", "Die angegebene Datei wurde nicht gefunden", "",
         " · Ergebnis: Die angegebene Datei wurde nicht gefunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        const auto line = monitor().lineOf(c.task);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->lastStart, QString::fromUtf8(c.lastStart));
        EXPECT_EQ(line->lastResult, c.result);
        EXPECT_EQ(LastStartText(*line), QString::fromUtf8(c.startText));
        EXPECT_EQ(OutcomeText(*line), QString::fromUtf8(c.outcomeText));
    }
    // Without an entry there is no line at all, unlike with a service, which lists a task that has
    // not run with empty fields.
    EXPECT_FALSE(monitor().lineOf("Neu")) << "a task that never ran shows nothing of a last run";
    EXPECT_EQ(monitor().link(), TaskHealthMonitor::Link::NotRunning);

    // More than 20 pixels means painted text and not a stray dot. The plain row below must have
    // none, so normal painting may not use a strong red anywhere in a row.
    EXPECT_GT(redPixels("Sicherung"), 20) << "a failure is shown in red";
    EXPECT_GT(redPixels("Abmelden"), 20);
    EXPECT_EQ(redPixels("Bericht"), 0);

    // A later successful run clears the failure at the log page's next tick.
    append("16.12.2026 11:00:00", "Sicherung", "Ausgeführt");
    // The entry is only in the file so far; the tick makes the monitor read it. Start and result
    // both have to move on, as an old status 3 beside the new start would still paint red.
    tick();
    const auto after = monitor().lineOf("Sicherung");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->lastStart, QStringLiteral("16.12.2026 11:00:00"));
    EXPECT_FALSE(after->failed());
    EXPECT_EQ(redPixels("Sicherung"), 0);

    // An emptied log forgets every last run.
    window->findChild<LogViewer*>()->ResetLogFile();
    // The monitor must drop lines it already holds when their entries are gone, not merely add new
    // ones.
    tick();
    EXPECT_FALSE(monitor().lineOf("Sicherung"));
}

TEST_F(TaskHealthTest, RunNowIsDisabledWithoutAServiceAndSaysWhy) {
    open();
    QAction* action = window->toolbarButton(QStringLiteral("RunNow"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), QStringLiteral("Toolbar1_RunNow"));
    EXPECT_EQ(action->text(), S(ConfigText::RunTaskNow));
    QListView* list = window->taskPage().lstWatchTasks;
    // Stands in for a right click. The next lines run while the menu is open, so it has to be
    // shown without blocking; a menu run with exec() would hold the test here.
    emit list->customContextMenuRequested(QPoint(5, 5));
    auto* menu = control<QMenu>("mnuTaskList");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The very same QAction sits in toolbar and menu, so its enabled state and its tooltip cannot
    // differ between the two.
    EXPECT_EQ(menu->actions(), (QList<QAction*>{action, control<QAction>("mnuUndoRemove")}))
        << "the context menu offers the same command, and still the undo of a removal";
    // QMenu shows no tooltips by default; without this the reason for the disabled command would
    // stay hidden in the menu.
    EXPECT_TRUE(menu->toolTipsVisible());
    menu->hide();

    // Whether or not the answer "nobody listens" has come yet.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), S(ConfigText::RunNowNeedsService));
        select("Sicherung");
        EXPECT_FALSE(action->isEnabled());
        QTest::qWait(50);
    }
    action->trigger();
    // trigger() on a disabled action does nothing by itself. This call goes past the action, so
    // the command has to hold back on its own.
    window->commands().runTaskNow();
    QTest::qWait(50);
    EXPECT_TRUE(dialogs.asked.empty()) << "a disabled command does nothing, not even complain";
}

TEST(TaskLineLayout, TheResultStaysWholeTheNameGivesWayFirst) {
    const QFontMetrics metrics(QApplication::font());
    const QString name = QStringLiteral("Sicherung der Kundendatenbank auf das Band im Keller");
    const TaskLineParts parts{QStringLiteral("alle 01:00:00 · nächster Lauf: 16.12.2026 09:10:00 · letzter Start: 16.12.2026 08:10:00"),
                              QStringLiteral(" · Ergebnis: Status 3"), true};
    // Widths are measured with the current font instead of fixed in pixels, so the cases hold for
    // whatever font the machine has. The gap after the name is part of the sum.
    const int whole = metrics.horizontalAdvance(name) + kNameGap + metrics.horizontalAdvance(parts.quiet) +
                      metrics.horizontalAdvance(parts.outcome);
    // Four wide letters and the ellipsis stand for the least width a name keeps. In the last case,
    // that width, the gap and the result leave about 60 pixels for the schedule, far less than its
    // full text needs, so it must be shortened as well.
    const int leastName = metrics.horizontalAdvance(QStringLiteral("MMMM…"));
    struct Case {
        const char* what;
        int width;
        bool nameWhole;
        bool quietWhole;
    };
    const Case cases[] = {
        {"room for all", whole, true, true},
        {"a little short: the name is elided", whole - 40, false, true},
        {"short of more than the name can give: the schedule is elided too", leastName + kNameGap + metrics.horizontalAdvance(parts.outcome) + 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TaskLineLayout layout = LayOutTaskLine(metrics, c.width, name, parts);
        // The result is compared in full for each width, while name and schedule are only asked
        // whether they stayed whole.
        EXPECT_EQ(layout.outcome, parts.outcome);
        EXPECT_EQ(layout.name == name, c.nameWhole) << layout.name.toStdString();
        EXPECT_EQ(layout.quiet == parts.quiet, c.quietWhole) << layout.quiet.toStdString();
        EXPECT_FALSE(layout.name.isEmpty());
        // The same sum as above, now for the shortened texts: eliding must really make the line
        // fit, not just change it.
        const int used = metrics.horizontalAdvance(layout.name) + kNameGap + metrics.horizontalAdvance(layout.quiet) +
                         metrics.horizontalAdvance(layout.outcome);
        EXPECT_LE(used, c.width);
    }
}

TEST_F(TaskHealthTest, AtTheDefaultWidthALongNameGivesWayToTheResultWhichTheRowAlsoTells) {
    const std::string longName = "Sicherung der Kundendatenbank und aller Anhänge auf das Band im Keller, danach Prüfung";
    // Replaces the config from SetUp() before the window opens, which puts the long name in row 0
    // and "Bericht" in row 1.
    ASSERT_TRUE(SaveConfig(configFile(), ConfigWithTasks({IntervalTask(longName, "/bin/true", "", 3600), StartTimeTask("Bericht", "/bin/true", 3, 15, 0)}),
                           PasswordCipher(PassPhrase::Delivered())));
    append("16.12.2026 08:00:00", longName.c_str(), "Ausgeführt");
    append("16.12.2026 08:00:05", longName.c_str(), "Der Task wurde mit dem Status 3 beendet.");
    open();
    window->show();  // at the size it opens with
    QListView* list = window->taskPage().lstWatchTasks;
    // The row's width is taken from the list as laid out on screen, so the window has to be
    // exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* delegate = qobject_cast<TaskListDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);

    const QModelIndex row = list->model()->index(0, 0);
    const TaskLineParts parts = delegate->partsOf(window->taskPage().tasks->at(0));
    EXPECT_EQ(parts.outcome, QStringLiteral(" · Ergebnis: Status 3"));
    const QString name = QString::fromStdString(longName);
    // Painted text can't be read back, so the layout is computed again for the row's width, less
    // the gap and 4 pixels. The pixel count below then covers the painting itself.
    const TaskLineLayout layout = LayOutTaskLine(list->fontMetrics(), list->visualRect(row).width() - kNameGap - 4, name, parts);
    EXPECT_EQ(layout.outcome, parts.outcome) << "the result is never cut off";
    EXPECT_NE(layout.name, name) << "the list at its opening width is too narrow for all of it";
    EXPECT_GT(redPixels(longName.c_str()), 20) << "and the result is painted, in red";

    // The whole line as the row's tooltip; schedule, next run and result for screen readers.
    const QString description = row.data(Qt::AccessibleDescriptionRole).toString();
    // The description leaves out the name, because a screen reader gets that separately as the
    // cell's name.
    EXPECT_EQ(description, parts.quiet + parts.outcome);
    EXPECT_TRUE(description.startsWith(QStringLiteral("alle 01:00:00"))) << description.toStdString();
    // The schedule text has no leading separator, so the tooltip adds one after the name; the
    // result brings its own.
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), name + QStringLiteral(" · ") + description);
    const QString other = list->model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString();
    // The next run depends on today's date, so only the fixed beginning is compared.
    EXPECT_TRUE(other.startsWith(QStringLiteral("um 03:15:00 · nächster Lauf: "))) << other.toStdString();

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(view, nullptr);
    // Without this flag the loop would pass silently if no child carried the name. Asking through
    // Qt's accessibility interface shows that the description gets past the model to the reader's
    // side.
    bool heard = false;
    for (int child = 0; child < view->childCount(); ++child) {
        QAccessibleInterface* cell = view->child(child);
        if (cell && cell->text(QAccessible::Name) == name) {
            heard = true;
            EXPECT_EQ(cell->text(QAccessible::Description), description);
        }
    }
    EXPECT_TRUE(heard) << "the row is offered to screen readers by its name";
}

TEST(RunRefusal, EachAnswerGetsItsReason) {
    const auto answer = [](bool reached, bool refused, std::optional<ControlReply> reply) {
        ControlAnswer a;
        a.reached = reached;
        a.refused = refused;
        a.reply = reply;
        return a;
    };
    const auto S = [](ConfigText id) { return ConfigStrings().qtext(id); };
    const QString task = QStringLiteral("Sicherung");
    // Not reached and not refused means that nobody listens. A refused connection and the reply
    // "not_allowed" share one reason, and reached without a reply means no answer came. The
    // "bad_request" text is spelled out, so a changed wording or a lost code in parentheses is
    // noticed.
    const std::pair<ControlAnswer, std::optional<QString>> cases[] = {
        {answer(true, false, ControlReply{true, "", 0}), std::nullopt},
        {answer(false, false, std::nullopt), S(ConfigText::RunNowNeedsService)},
        {answer(false, true, std::nullopt), S(ConfigText::RunNowRefused).arg(task, S(ConfigText::RunNowNotPermitted))},
        {answer(true, false, ControlReply{false, "not_allowed", 0}),
         S(ConfigText::RunNowRefused).arg(task, S(ConfigText::RunNowNotPermitted))},
        {answer(true, false, ControlReply{false, "unknown_task", 0}), S(ConfigText::RunNowUnknownTask).arg(task)},
        {answer(true, false, ControlReply{false, "bad_request", 0}),
         QStringLiteral("Der Dienst hat den Start von „Sicherung“ abgelehnt: die Anfrage wurde nicht verstanden (bad_request).")},
        {answer(true, false, std::nullopt), S(ConfigText::RunNowNoAnswer).arg(task)},
    };
    // An accepted run expects nullopt, which differs from an empty string, so even a blank message
    // would fail.
    for (const auto& [given, expected] : cases) EXPECT_EQ(RunRefusalText(task, given), expected);
}

}  // namespace
}  // namespace plandrel::testing
