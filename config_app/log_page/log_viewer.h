#pragma once
// The log page's data side: LoadLogFile fills grdLog and grdMiniLog from log.xml in the
// program directory, tmrLogUpd calls it every ten seconds whichever page shows, and the
// delete action resets the file through common/ (which takes the lock the service takes).
//
// Most ticks find the file as they left it or grown by a few entries, so a reading first
// compares the file's stamp with that of the last good reading: unchanged means nothing to
// do, grown means only the tail is read. A large file that must be read whole is parsed on
// a worker thread, so the window stays responsive; the grids fill when it is done.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "common/event_log_stamp.h"
#include "config_app/log_page/log_source.h"
#include "config_app/log_page/log_table_model.h"
#include "config_app/log_page/mini_log_model.h"

class QThread;

namespace plandrel {

class LogViewer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{10000};
    static constexpr const char* kLogFileName = "log.xml";
    // About 5,000 entries: below this a whole reading takes a few milliseconds.
    static constexpr std::uint64_t kDefaultBackgroundReadBytes = 1u << 20;

    // `source` must allow readAll() from a worker thread.
    LogViewer(const std::filesystem::path& programDir, std::unique_ptr<LogSource> source,
              QObject* parent = nullptr);
    ~LogViewer() override;

    void setBackgroundReadBytes(std::uint64_t bytes) { backgroundReadBytes_ = bytes; }
    bool loadingInBackground() const { return worker_ != nullptr; }

    LogTableModel* logModel() { return &logModel_; }
    MiniLogModel* miniLogModel() { return &miniLogModel_; }
    QTimer* refreshTimer() { return &tmrLogUpd_; }
    const std::filesystem::path& logFile() const { return logFile_; }

    void LoadLogFile();
    // Replaces the log with the empty one; an error text when that failed.
    std::optional<std::string> ResetLogFile();

signals:
    // A reading ended (also one that found nothing to do or failed).
    void readingDone();
    // Message 206 followed by the description of what is wrong with the file.
    void readingFailed(const QString& message);

private:
    bool readAppendedOnly(const EventLogStamp& now);
    void readWhole(const std::optional<EventLogStamp>& now);
    void startBackgroundRead(const std::optional<EventLogStamp>& now);
    void applyWholeReading(LogReading reading, const std::optional<EventLogStamp>& now);
    void stopWorker();

    std::filesystem::path logFile_;
    std::unique_ptr<LogSource> source_;
    LogTableModel logModel_;
    MiniLogModel miniLogModel_;
    QTimer tmrLogUpd_;
    // Set only after a reading that filled the grids; any other outcome reads whole next time.
    std::optional<EventLogStamp> goodStamp_;
    std::uint64_t goodEndOffset_ = 0;

    std::uint64_t backgroundReadBytes_ = kDefaultBackgroundReadBytes;
    QThread* worker_ = nullptr;
    // Bumped by a reset, so a background reading of the old file is not shown over the new one.
    std::uint64_t generation_ = 0;
};

}  // namespace plandrel
