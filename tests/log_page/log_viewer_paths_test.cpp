// Which reading LoadLogFile does for which change of the file. The file is real (its stamp
// decides); what the reader returns is scripted, so each path is seen on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "config_app/log_page/log_viewer.h"

using namespace plandrel;

namespace {

// Holds what the reader will answer and counts how it was asked. The viewer owns the source, so
// the test keeps this part outside and can change the answers between two calls of LoadLogFile.
struct Script {
    LogReading whole;
    std::optional<LogReading> tail;
    // Atomic because a large file is read whole on a worker thread while the test thread may look
    // at the count.
    std::atomic<int> wholeReads{0};
    int tailReads = 0;
    std::uint64_t tailAskedFrom = 0;
};

class ScriptedSource : public LogSource {
public:
    explicit ScriptedSource(Script& script) : script_(script) {}
    // Ignores the path: the file on disk decides only which kind of reading is chosen, never what
    // it returns.
    LogReading readAll(const std::filesystem::path&) override {
        ++script_.wholeReads;
        return script_.whole;
    }
    std::optional<LogReading> readAppended(const std::filesystem::path&, std::uint64_t offset) override {
        ++script_.tailReads;
        // Remembers the last offset even when the scripted answer is empty, so a refused attempt
        // can be checked too.
        script_.tailAskedFrom = offset;
        return script_.tail;
    }
    std::optional<std::string> reset(const std::filesystem::path&) override { return std::nullopt; }

private:
    Script& script_;
};

// The end offset is free to choose and need not match the file's size, which lets a test tell the
// two apart.
LogReading readingOf(std::initializer_list<const char*> messages, std::uint64_t endOffset) {
    LogReading reading;
    reading.outcome = LogReadOutcome::Read;
    for (const char* m : messages) reading.entries.push_back({"t", "s", m});
    reading.endOffset = endOffset;
    return reading;
}

QString cellText(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

class LogViewerPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        viewer_ = std::make_unique<LogViewer>(dir_.path().toStdString(), std::make_unique<ScriptedSource>(script_));
    }
    // Writes into the existing file: the default cuts it first, while std::ios::app makes it grow
    // in place as the service's appends do.
    void writeFile(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(viewer_->logFile(), std::ios::binary | mode) << bytes;
    }
    // Writes a second file and renames it over the log, so the path leads to a different file
    // afterwards even if the old bytes are all still there.
    void replaceFile(const std::string& bytes) {
        const auto fresh = viewer_->logFile().string() + ".new";
        std::ofstream(fresh, std::ios::binary) << bytes;
        std::filesystem::rename(fresh, viewer_->logFile());
    }

    QTemporaryDir dir_;
    Script script_;
    // Declared after the script and the folder, so it is destroyed before both; its source holds a
    // reference to the script.
    std::unique_ptr<LogViewer> viewer_;
};

TEST_F(LogViewerPaths, UnchangedFileIsNotReadAgainAndAGrownOneOnlyFromTheLastOffset) {
    writeFile("0123456789");
    script_.whole = readingOf({"A", "B"}, 7);
    viewer_->LoadLogFile();
    // Nothing was written since the first call, so this one must reach neither reader.
    viewer_->LoadLogFile();
    EXPECT_EQ(script_.wholeReads, 1);
    EXPECT_EQ(script_.tailReads, 0);

    // The file grows from 10 to 13 bytes. The tail must be asked for from 7, the offset the last
    // reading returned, and not from the old size of 10.
    writeFile("abc", std::ios::app);
    script_.tail = readingOf({"C"}, 12);
    viewer_->LoadLogFile();
    EXPECT_EQ(script_.wholeReads, 1);
    EXPECT_EQ(script_.tailReads, 1);
    EXPECT_EQ(script_.tailAskedFrom, 7u);
    // The tail is added to the two rows already there, giving three with the new one on top.
    ASSERT_EQ(viewer_->logModel()->rowCount(), 3);
    EXPECT_EQ(cellText(*viewer_->logModel(), 0, 2), "C");
    EXPECT_EQ(cellText(*viewer_->miniLogModel(), 2, 1), "C");

    writeFile("defg", std::ios::app);
    script_.tail = std::nullopt;  // the reader finds that the file does not continue there
    script_.whole = readingOf({"X"}, 3);
    viewer_->LoadLogFile();
    // The offset moved on to 12 with the last tail. When that attempt yields nothing, the same
    // call falls back to a whole reading, whose single row replaces the three old ones.
    EXPECT_EQ(script_.tailAskedFrom, 12u);
    EXPECT_EQ(script_.wholeReads, 2);
    ASSERT_EQ(viewer_->logModel()->rowCount(), 1);
    EXPECT_EQ(cellText(*viewer_->logModel(), 0, 2), "X");
}

TEST_F(LogViewerPaths, ReplacedOrShrunkFileIsReadWhole) {
    writeFile("0123456789");
    script_.whole = readingOf({"A"}, 7);
    viewer_->LoadLogFile();
    replaceFile("0123456789abc");  // a rewrite is a new file, even when it is larger
    viewer_->LoadLogFile();
    // Cut in place to 2 bytes, which lies before the last offset of 7, so there is no tail to
    // read.
    writeFile("01");
    viewer_->LoadLogFile();
    EXPECT_EQ(script_.wholeReads, 3);
    EXPECT_EQ(script_.tailReads, 0);
}

TEST_F(LogViewerPaths, BrokenLogReportsAtEveryReadingAndUnparsableStaysSilent) {
    writeFile("<log/>");
    QSignalSpy failures(viewer_.get(), &LogViewer::readingFailed);
    script_.whole = readingOf({"A"}, 7);
    viewer_->LoadLogFile();

    script_.whole = LogReading{LogReadOutcome::Invalid, {}, "no entry", 6};  // what the reader says of <log/>
    // The extra blank changes the stamp, so the file is looked at again. No tail is scripted, so
    // an attempt at one would also end in a whole reading.
    writeFile("<log/> ");
    viewer_->LoadLogFile();
    // The file is unchanged, but a failed reading must not count as done; otherwise this call
    // would be skipped and the spy would hold one signal.
    viewer_->LoadLogFile();
    EXPECT_EQ(failures.size(), 2) << "the same broken file is reported at every reading";
    EXPECT_EQ(viewer_->logModel()->rowCount(), 0);
    EXPECT_EQ(cellText(*viewer_->miniLogModel(), 2, 1), "A") << "the mini grid keeps what it showed";

    // A default reading stands for text that is not XML. It is fetched again although the file is
    // the same, empties the grid and adds no signal, so the count stays at 2.
    script_.whole = LogReading{};  // not well-formed
    viewer_->LoadLogFile();
    EXPECT_EQ(failures.size(), 2);
    EXPECT_EQ(viewer_->logModel()->rowCount(), 0);
    EXPECT_EQ(cellText(*viewer_->miniLogModel(), 2, 1), "A");
}

TEST_F(LogViewerPaths, LargeFileIsReadOnAWorkerAndFillsTheGridsWhenDone) {
    // At 4096 bytes the file is above the limit of 1024 set next, so the size alone sends the
    // reading to the worker.
    writeFile(std::string(4096, ' '));
    viewer_->setBackgroundReadBytes(1024);
    script_.whole = readingOf({"A", "B"}, 7);
    QSignalSpy done(viewer_.get(), &LogViewer::readingDone);
    viewer_->LoadLogFile();
    EXPECT_TRUE(viewer_->loadingInBackground());
    // The call returns with the grid still empty; rows may appear only once the reading is
    // reported as done.
    EXPECT_EQ(viewer_->logModel()->rowCount(), 0);
    // The wait looks for a further signal, so it is skipped if one has already arrived. Waiting
    // also runs the event loop that delivers the worker's result.
    if (done.isEmpty()) done.wait(30000);
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(viewer_->loadingInBackground());
    EXPECT_EQ(viewer_->logModel()->rowCount(), 2);
    EXPECT_EQ(cellText(*viewer_->logModel(), 0, 2), "B");
}

}  // namespace
