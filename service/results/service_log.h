#pragma once
// The service's log.xml writer. Every entry goes to log.xml and, as one line "time
// source: message", to standard error, where systemd puts it into the journal.
//
// The service's thread never waits long for log.xml: when another program holds the lock
// beyond a short patience, the entry is kept in memory and written, in order with those
// after it, by a retry from the event loop once the lock is free. The mirror line says
// so, and says why when an entry could not be written at all.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>

#include "common/clock.h"
#include "common/event_log.h"
#include "service/context/log_writer.h"

namespace plandrel {

struct ServiceLogSetup {
    std::filesystem::path logDirectory;  // where log.xml and its lock live
    std::FILE* mirror = stderr;  // null: no mirror
    // The longest the service's thread waits for another program's lock per attempt.
    std::chrono::milliseconds lockPatience{50};
    std::chrono::milliseconds retryEvery{200};
    // Hears of each entry log.xml never gets (for the metrics); may be empty.
    std::function<void()> entryLost{};
};

class ServiceLog final : public QObject {
public:
    // Entries are stamped with the clock's wall time.
    ServiceLog(const Clock& clock, ServiceLogSetup setup, QObject* parent = nullptr);
    // Writes what is still kept, waiting for the lock a little longer: the process ends.
    ~ServiceLog() override;

    // `mirrored`: also the line on standard error. Without it only a note (the entry waits
    // for the lock, or could not be written) goes there.
    void Write(const std::string& source, const std::string& message, bool mirrored = true);
    LogWriter writer();
    // Entries whose journal record goes out by itself: no second copy on standard error.
    LogWriter unmirroredWriter();

    // Tries the kept entries now, waiting at most `patience` for the lock.
    void Flush(std::chrono::milliseconds patience);
    std::size_t Kept() const { return kept_.size(); }

private:
    // Writes kept entries from the front; false when the lock is still held.
    bool WriteKept(std::chrono::milliseconds patience);
    void Mirror(const EventLogEntry& entry, const std::string& note);
    void Lost(const EventLogEntry& entry, const Result<EventLogWritten>& result);

    const Clock& clock_;
    ServiceLogSetup setup_;
    std::deque<EventLogEntry> kept_;
    QTimer retry_;
};

}  // namespace plandrel
