/*
 * Keeps the two grid models in step with the log file, driven by a timer and by direct calls to
 * LoadLogFile. The file's stamp decides the path: equal to the last good one means no reading,
 * growth of the same file means a tail reading, and anything else, or a tail that can't be read,
 * leads to readWhole. Big files are read on one worker thread, and the result comes back to this
 * object's thread before a model is touched.
 */
#include "config_app/log_page/log_viewer.h"

#include <sys/stat.h>

#include <QThread>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

std::optional<EventLogStamp> StampOf(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return EventLogStamp::Of(status);
}

}  // namespace

LogViewer::LogViewer(const std::filesystem::path& programDir, std::unique_ptr<LogSource> source,
                     QObject* parent)
    : QObject(parent), logFile_(programDir / kLogFileName), source_(std::move(source)) {
    tmrLogUpd_.setObjectName(QStringLiteral("tmrLogUpd"));
    tmrLogUpd_.setInterval(kRefreshInterval);
    connect(&tmrLogUpd_, &QTimer::timeout, this, &LogViewer::LoadLogFile);
    tmrLogUpd_.start();
}

LogViewer::~LogViewer() { stopWorker(); }

void LogViewer::LoadLogFile() {
    // A whole reading is under way; its result is about to show, the next tick looks again.
    if (worker_) return;
    const std::optional<EventLogStamp> now = StampOf(logFile_);
    if (goodStamp_ && now) {
        if (*now == *goodStamp_) {
            emit readingDone();
            return;
        }
        if (now->sameFileAs(*goodStamp_) && now->size > goodStamp_->size && readAppendedOnly(*now)) {
            emit readingDone();
            return;
        }
    }
    readWhole(now);
}

bool LogViewer::readAppendedOnly(const EventLogStamp& now) {
    std::optional<LogReading> tail = source_->readAppended(logFile_, goodEndOffset_);
    if (!tail || tail->outcome != LogReadOutcome::Read) return false;
    if (!tail->entries.empty()) miniLogModel_.showEntry(tail->entries.back());
    logModel_.appendEntries(std::move(tail->entries));
    // This stamp was taken before the reading. If the file grew in between, the next tick sees a
    // difference and continues from the offset actually reached.
    goodStamp_ = now;
    goodEndOffset_ = tail->endOffset;
    return true;
}

void LogViewer::readWhole(const std::optional<EventLogStamp>& now) {
    // Dropped first, so a reading that fails leaves no stamp and the next tick tries the whole
    // file again.
    goodStamp_.reset();
    logModel_.clear();
    if (now && now->size >= backgroundReadBytes_) {
        startBackgroundRead(now);
        return;
    }
    applyWholeReading(source_->readAll(logFile_), now);
}

void LogViewer::startBackgroundRead(const std::optional<EventLogStamp>& now) {
    auto reading = std::make_shared<LogReading>();
    // Captured by value: a reading begun at generation 0 and overtaken by a reset finds 1 when it
    // ends and is discarded.
    const std::uint64_t generation = generation_;
    worker_ = QThread::create([this, reading] { *reading = source_->readAll(logFile_); });
    connect(worker_, &QThread::finished, this, [this, reading, generation, now] {
        worker_->deleteLater();
        // Must be null before LoadLogFile is called below, which returns at once while a worker is
        // set.
        worker_ = nullptr;
        if (generation != generation_) {
            LoadLogFile();  // the file was reset meanwhile: show the new one
            return;
        }
        applyWholeReading(std::move(*reading), now);
    });
    worker_->start();
}

void LogViewer::applyWholeReading(LogReading reading, const std::optional<EventLogStamp>& now) {
    if (reading.outcome == LogReadOutcome::Invalid)
        emit readingFailed(ConfigStrings().qtext(ConfigText::LogFileNotLoaded) + QString::fromStdString(reading.error));
    // The reader reports a file without entries as Invalid (206 above), so a Read reading
    // has entries; the guard only keeps another LogSource from breaking the page.
    if (reading.outcome == LogReadOutcome::Read) {
        if (!reading.entries.empty()) miniLogModel_.showEntry(reading.entries.back());
        logModel_.setEntries(std::move(reading.entries));
        goodStamp_ = now;
        goodEndOffset_ = reading.endOffset;
    }
    emit readingDone();
}

void LogViewer::stopWorker() {
    if (!worker_) return;
    // Disconnected first so the finished handler can't run on a viewer being destroyed. The wait
    // is needed because the thread uses source_ and logFile_, and Qt aborts the program when a
    // running QThread is deleted.
    worker_->disconnect(this);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

std::optional<std::string> LogViewer::ResetLogFile() {
    ++generation_;
    goodStamp_.reset();
    return source_->reset(logFile_);
}

}  // namespace plandrel
