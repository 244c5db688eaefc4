// The log page driven through the main window on a real log.xml written by the same code
// the service uses.
#include <gtest/gtest.h>

#include <fstream>

#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/event_log.h"
#include "config_app/log_page/log_viewer.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

// Each test prepares log.xml first and then calls open(), because the start-up reading already
// depends on the file. Questions the window asks are collected in dialogs.asked, and their answers
// are queued beforehand in dialogs.answers.
class LogPage : public WindowTest {
protected:
    // A valid config.xml, so that every message the window asks is about the log.
    void SetUp() override { std::filesystem::copy_file(PLANDREL_SAMPLE_CONFIG, configFile()); }
    std::filesystem::path logFile() const { return dir() / "log.xml"; }
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on with
    // an entry too few.
    void append(const char* name) {
        ASSERT_TRUE(AppendLogEntry(logFile(), {std::string("t-") + name, std::string("s-") + name, std::string("m-") + name}));
    }
    // Replaces the whole file, for contents that AppendLogEntry would not produce.
    void writeLogText(const std::string& xml) const { std::ofstream(logFile(), std::ios::binary) << xml; }
    std::string readLogText() const {
        std::ifstream in(logFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QTableView* grid() { return control<QTableView>("grdLog"); }
    QTableView* mini() { return control<QTableView>("grdMiniLog"); }
    // Reads from the view's model, not from what is painted, so it works while the window is
    // hidden.
    static QString cell(QTableView* view, int row, int column) {
        return view->model()->data(view->model()->index(row, column)).toString();
    }
    // Collects one column from top to bottom, which for the main grid means newest entry first.
    QStringList column(QTableView* view, int c) {
        QStringList result;
        for (int r = 0; r < view->model()->rowCount(); ++r) result << cell(view, r, c);
        return result;
    }
    // Dereferences the window and the found child unchecked, so open() has to come first.
    LogViewer& viewer() { return *window->findChild<LogViewer*>(); }
    // One tmrLogUpd tick, delivered the way the timer delivers it.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(viewer().refreshTimer(), "timeout")); }
    QStringList askedTexts() const {
        QStringList result;
        for (const auto& m : dialogs.asked) result << m.text;
        return result;
    }
};

TEST_F(LogPage, ListsEveryEntryNewestFirstAndTheNewestInTheMiniGrid) {
    append("A");
    append("B");
    append("C");
    open();
    window->showLogPage();
    EXPECT_EQ(column(grid(), 2), (QStringList{"m-C", "m-B", "m-A"})) << "the first entry of the file is listed too";
    // The time cell carries five blanks after "t-C"; they are part of the model's text.
    EXPECT_EQ(cell(grid(), 0, 0), "t-C     ");
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), S(ConfigText::TimeColumn));
    EXPECT_EQ(grid()->model()->headerData(2, Qt::Horizontal).toString(), S(ConfigText::MessageColumn));
    // The mini grid is turned on its side: column 0 holds the captions and column 1 the values of
    // a single entry.
    EXPECT_EQ(column(mini(), 0),
              (QStringList{S(ConfigText::TimeColumn), S(ConfigText::SourceColumn), S(ConfigText::MessageColumn)}));
    EXPECT_EQ(column(mini(), 1), (QStringList{"t-C", "s-C", "m-C"}));
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(LogPage, ServiceAppendBetweenTwoTicksShowsAtTheNextTick) {
    append("A");
    open();
    // The interval is 10000 ms, which is why the tests fire the timeout themselves through tick()
    // and do not wait for it.
    QTimer* tmrLogUpd = viewer().refreshTimer();
    EXPECT_EQ(tmrLogUpd->objectName(), "tmrLogUpd");
    EXPECT_EQ(tmrLogUpd->interval(), 10000);
    EXPECT_TRUE(tmrLogUpd->isActive());
    // Written after the start-up reading, so only the tick can bring it into the grids. The log
    // page is never switched to here, which shows that ticks read regardless of it.
    append("B");
    tick();
    EXPECT_EQ(column(grid(), 2), (QStringList{"m-B", "m-A"}));
    EXPECT_EQ(cell(mini(), 2, 1), "m-B");
    append("C");
    tick();
    EXPECT_EQ(column(grid(), 2), (QStringList{"m-C", "m-B", "m-A"}));
}

TEST_F(LogPage, ResetFileShowsEmptyGridsAndTheNextEntryAfterIt) {
    // A reset log is not an empty file but holds one entry with empty texts. The main grid hides
    // that entry, while the mini grid shows it as three empty values.
    ASSERT_TRUE(ResetLog(logFile()));
    open();
    window->showLogPage();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(column(mini(), 1), (QStringList{"", "", ""}));
    append("A");
    // The empty entry is still first in the file after the append and must stay hidden now that a
    // real one follows it.
    tick();
    EXPECT_EQ(column(grid(), 2), QStringList{"m-A"});
}

TEST_F(LogPage, RootWithoutEntriesGives206AtEveryReading) {
    writeLogText("<log></log>");
    open();
    window->showLogPage();
    tick();
    // The file does not change between the three readings, so a viewer that skipped unchanged
    // broken files would report too few.
    ASSERT_GE(dialogs.asked.size(), 3u) << "start-up, page switch and tick each report it";
    for (const auto& asked : dialogs.asked) {
        EXPECT_TRUE(asked.text.startsWith(S(ConfigText::LogFileNotLoaded))) << asked.text.toStdString();
        EXPECT_GT(asked.text.size(), S(ConfigText::LogFileNotLoaded).size()) << "the failure's description follows";
        EXPECT_EQ(asked.icon, MsgIcon::Information);
    }
    EXPECT_EQ(grid()->model()->rowCount(), 0);
}

TEST_F(LogPage, NoLogFileIsSilentAndBothActionsStillWork) {
    open();
    window->show();
    // The synthetic clicks below go to a shown window, so the test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(control<QToolButton>("imgbtnRefreshLog"), Qt::LeftButton);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(window->windowTitle(), S(ConfigText::LogViewerTitle));

    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled.
    dialogs.answers.push_back(MsgAnswer::Yes);
    QTest::mouseClick(control<QToolButton>("imgbtnDelLog"), Qt::LeftButton);
    EXPECT_EQ(askedTexts(), QStringList{S(ConfigText::DeleteLogFileQuestion)});
    // Confirming the deletion without a log creates one, as the action resets the file and does
    // not remove it.
    EXPECT_TRUE(std::filesystem::exists(logFile()));
}

TEST_F(LogPage, DeleteAnsweredNoKeepsTheFileAndYesLeavesOneEmptyEntry) {
    append("A");
    append("B");
    open();
    // Kept as raw bytes, so that even a rewrite with the same entries but another layout would
    // count as a change after the answer No.
    const std::string before = readLogText();

    dialogs.answers.push_back(MsgAnswer::No);
    QTest::mouseClick(control<QToolButton>("imgbtnDelLog"), Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, S(ConfigText::DeleteLogFileQuestion));
    // Return must not wipe the log: the question defaults to Nein.
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(readLogText(), before);

    dialogs.answers.push_back(MsgAnswer::Yes);
    QTest::mouseClick(control<QToolButton>("imgbtnDelLog"), Qt::LeftButton);
    const EventLogReading after = ReadLog(logFile());
    ASSERT_EQ(after.status, EventLogReadStatus::Read);
    // The inner braces make one entry with empty texts, so this expects a vector of size one and
    // not an empty one.
    EXPECT_EQ(after.entries, (std::vector<EventLogEntry>{{}}));
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(column(mini(), 1), (QStringList{"", "", ""}));
    EXPECT_EQ(window->windowTitle(), S(ConfigText::LogViewerTitle)) << "the log page shows after a reset";
}

TEST_F(LogPage, ALongEntryCanBeReadInFullAsTooltipAndInTheDetailPane) {
    const std::string longText(400, 'x');
    // Goes in first, so the long entry becomes row 0 and "A" row 1.
    append("A");
    ASSERT_TRUE(AppendLogEntry(logFile(), {"15.12.2026 08:00:00", "Sicherung", "Fehler: " + longText}));
    open();
    window->showLogPage();
    const QModelIndex message = grid()->model()->index(0, 2);
    EXPECT_EQ(message.data(Qt::ToolTipRole).toString(), QString::fromStdString("Fehler: " + longText));
    EXPECT_EQ(grid()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), "15.12.2026 08:00:00");

    auto* detail = control<QPlainTextEdit>("txtLogDetail");
    EXPECT_TRUE(detail->toPlainText().isEmpty());
    // The detail pane follows the grid's current index and stays empty until a row is chosen.
    grid()->setCurrentIndex(message);
    EXPECT_EQ(detail->toPlainText(), S(ConfigText::TimeColumn) + ": 15.12.2026 08:00:00\n" + S(ConfigText::SourceColumn) + ": Sicherung\n" + S(ConfigText::MessageColumn) +
                                         ": Fehler: " + QString::fromStdString(longText));
    // Selects the time cell, yet the pane must end with the message: it shows the whole entry of
    // the row, whichever column is current.
    grid()->setCurrentIndex(grid()->model()->index(1, 0));
    EXPECT_TRUE(detail->toPlainText().endsWith(": m-A"));
}

}  // namespace
}  // namespace plandrel::testing
