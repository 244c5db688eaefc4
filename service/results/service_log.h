#pragma once
// The service's log.xml writer. Every entry goes to log.xml and, as one line "time
// source: message", to standard error, where systemd puts it into the journal.
//
// Entries that come within one turn of the event loop are written together: the first at
// once, those after it in the same turn with one append when the loop comes round, so a
// burst of starts costs one open, lock and write of log.xml a turn rather than one each.
// The mirror line of an entry goes out when the entry is written.
//
// The service's thread never waits long for log.xml: when another program holds the lock
// beyond a short patience, the entry is kept in memory and written, in order with those
// after it, by a retry from the event loop once the lock is free. A log.xml that nobody
// vouches for (another program wrote it last) has to be read through before an entry goes
// in, which takes seconds for a big one: that append runs on a thread of its own, the
// entries after it wait in the same queue, and the event loop writes them once it is
// done. The mirror line says why an entry waits, and why when it could not be written.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <thread>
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
    // A check still running is waited for.
    ~ServiceLog() override;

    // `mirrored`: also the line on standard error. Without it only a note (the entry waits
    // for the lock, or could not be written) goes there.
    void Write(const std::string& source, const std::string& message, bool mirrored = true);
    LogWriter writer();
    // Entries whose journal record goes out by itself: no second copy on standard error.
    LogWriter unmirroredWriter();

    // Tries the kept entries now, waiting at most `patience` for the lock.
    void Flush(std::chrono::milliseconds patience);
    // Entries not yet in log.xml, the one being written by a check and those that go with
    // the others of this turn included.
    std::size_t Kept() const { return kept_.size(); }
    bool Checking() const { return checker_.joinable(); }

private:
    struct KeptEntry {
        EventLogEntry entry;
        bool mirrored = true;  // the line on standard error once written
        bool noted = false;    // a line saying why it waits has gone out
    };

    // Writes all kept entries in one append; false when the lock is still held. With
    // LeaveToCaller, a log that needs reading through hands the front entry to a check.
    bool WriteKept(std::chrono::milliseconds patience, ForeignLogHandling foreign);
    // Whether entries wait for the lock or a check, rather than for the end of the turn.
    bool Waiting() const { return retry_.isActive() || Checking(); }
    // Says on the mirror why the entries not yet noted wait.
    void NoteWaiting();
    // This turn has written: entries after it wait for the loop to come round.
    void MarkTurnWritten();
    void EndOfTurn();
    // Appends the front entry on a thread of its own, reading the log through first.
    void StartCheck();
    // On the event loop (or at the end): the front entry's result.
    void TakeCheckResult();
    void Mirror(const EventLogEntry& entry, const std::string& note);
    // Entries that could not be written (the metrics count them).
    void CountLost(std::size_t entries);

    const Clock& clock_;
    ServiceLogSetup setup_;
    std::deque<KeptEntry> kept_;
    bool turnWritten_ = false;
    QTimer retry_;
    std::thread checker_;
    std::optional<Result<EventLogWritten>> checked_;  // set by the checker before it reports
};

}  // namespace plandrel
