/*
 * Queues log entries in kept_ and moves them to log.xml in order of arrival. WriteKept offers the
 * whole queue as one append: either the queue is emptied, or a busy lock leaves it for the retry
 * timer, or a log that needs checking sends the front entry to the checker thread. While checker_
 * is joinable no other append starts; the thread's queued call back to the event loop takes its
 * result and flushes the rest. The checker works on a copy of the entry and never touches the
 * queue.
 */
#include "service/results/service_log.h"

#include <ctime>
#include <iterator>
#include <vector>

#include "common/event_log_time.h"
#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/results/mirror_text.h"

namespace plandrel {

namespace {

constexpr std::chrono::milliseconds kPatienceAtExit{2000};

EventLogEntry EntryAt(std::time_t when, const std::string& source, const std::string& message) {
    std::tm local{};
    localtime_r(&when, &local);
    return EventLogEntry{LogTimeText(local), source, message};
}

std::string MirrorLine(const EventLogEntry& entry, const std::string& note) {
    std::string line = EscapeForJournal(entry.time) + " " + EscapeForJournal(entry.source) + ": " +
                       EscapeForJournal(entry.msg);
    if (!note.empty()) line += " [" + EscapeForJournal(note) + "]";
    line += '\n';
    return line;
}

// Lines written together go out in one write.
void MirrorLines(std::FILE* mirror, const std::string& lines) {
    if (!mirror || lines.empty()) return;
    std::fwrite(lines.data(), 1, lines.size(), mirror);
    std::fflush(mirror);
}

std::string NotWritten(const Result<EventLogWritten>& result) {
    return FillPlaceholders(ServiceStrings().text(ServiceText::LogEntryNotWritten), {result.error()});
}

std::string WaitsForLock() { return ServiceStrings().text(ServiceText::LogEntryWaitsForLock); }
std::string WaitsForCheck() { return ServiceStrings().text(ServiceText::LogEntryWaitsForCheck); }

}  // namespace

ServiceLog::ServiceLog(const Clock& clock, ServiceLogSetup setup, QObject* parent)
    : QObject(parent), clock_(clock), setup_(std::move(setup)) {
    // Single shot, so the timer is already inactive when it fires and Flush can start it again if
    // the lock is still busy.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { Flush(setup_.lockPatience); });
}

ServiceLog::~ServiceLog() {
    // Has to come first: WriteKept returns at once while checker_ is joinable, and destroying a
    // joinable std::thread ends the process.
    TakeCheckResult();  // waits for a check still running
    // Nobody waits for the service's thread any more: a log to read through is read here.
    WriteKept(kPatienceAtExit, ForeignLogHandling::CheckNow);
}

void ServiceLog::Write(const std::string& source, const std::string& message, bool mirrored) {
    // Behind entries that wait: in order, never before them.
    kept_.push_back({EntryAt(clock_.WallTime(), source, message), mirrored, false});
    if (Waiting()) {
        NoteWaiting();
        return;
    }
    if (turnWritten_) return;  // goes with the others of this turn
    Flush(setup_.lockPatience);
    MarkTurnWritten();
}

void ServiceLog::MarkTurnWritten() {
    if (turnWritten_) return;
    turnWritten_ = true;
    QTimer::singleShot(0, this, [this] { EndOfTurn(); });
}

// Of ten entries in one turn, Write appends the first and this the other nine together. Marking
// the turn again after a write keeps a steady stream at one append a turn; the chain ends when the
// queue is found empty.
void ServiceLog::EndOfTurn() {
    turnWritten_ = false;
    if (kept_.empty() || Waiting()) return;
    Flush(setup_.lockPatience);
    MarkTurnWritten();
}

// With five entries kept and the first three noted, the walk back from the end stops at the
// fourth, so only the last two get a line. Unmirrored entries are noted too.
void ServiceLog::NoteWaiting() {
    const std::string note = Checking() ? WaitsForCheck() : WaitsForLock();
    // Those not noted yet are the last ones: everything before them waited already.
    auto first = kept_.end();
    while (first != kept_.begin() && !std::prev(first)->noted) --first;
    std::string lines;
    for (auto kept = first; kept != kept_.end(); ++kept) {
        lines += MirrorLine(kept->entry, note);
        kept->noted = true;
    }
    MirrorLines(setup_.mirror, lines);
}

LogWriter ServiceLog::writer() {
    return [this](const std::string& source, const std::string& message) { Write(source, message); };
}

LogWriter ServiceLog::unmirroredWriter() {
    return [this](const std::string& source, const std::string& message) { Write(source, message, false); };
}

void ServiceLog::Flush(std::chrono::milliseconds patience) {
    // A retry already pending is left alone, since starting a running QTimer again would push its
    // deadline back.
    if (!WriteKept(patience, ForeignLogHandling::LeaveToCaller) && !retry_.isActive()) retry_.start(setup_.retryEvery);
}

// True means that no retry is needed, not that everything is written: after a check the checker's
// call back flushes again, and entries lost to another error are dropped from the queue.
bool ServiceLog::WriteKept(std::chrono::milliseconds patience, ForeignLogHandling foreign) {
    if (Checking()) return true;  // the check writes the front entry; the rest follow when it is done
    if (kept_.empty()) return true;
    std::vector<EventLogEntry> entries;
    entries.reserve(kept_.size());
    for (const auto& kept : kept_) entries.push_back(kept.entry);
    const auto result = AppendLogEntries(setup_.logDirectory / kEventLogFileName, entries, patience, foreign);
    if (LockWasBusy(result)) {
        NoteWaiting();
        return false;
    }
    if (LogNeedsCheck(result)) {
        StartCheck();
        NoteWaiting();
        return true;
    }
    // Written now, or lost for another reason: then the mirror says why.
    const std::string why = result.ok() ? std::string() : NotWritten(result);
    std::string lines;
    // A lost entry is shown with the reason even if it is unmirrored or was noted before. A
    // written one gets a line only if none has gone out yet, so a waiting note is not followed by
    // a second copy.
    for (const auto& kept : kept_)
        if (!result.ok() || (kept.mirrored && !kept.noted)) lines += MirrorLine(kept.entry, why);
    MirrorLines(setup_.mirror, lines);
    if (!result.ok()) CountLost(kept_.size());
    kept_.clear();
    return true;
}

void ServiceLog::StartCheck() {
    checked_.reset();
    checker_ = std::thread([this, logFile = setup_.logDirectory / kEventLogFileName, entry = kept_.front().entry] {
        // Needs no mutex: the result is read only after join(), which orders this write before
        // that read.
        checked_ = AppendLogEntry(logFile, entry);
        QMetaObject::invokeMethod(
            this,
            [this] {
                TakeCheckResult();
                Flush(setup_.lockPatience);
            },
            Qt::QueuedConnection);
    });
}

void ServiceLog::TakeCheckResult() {
    if (!checker_.joinable()) return;  // taken already (at the end)
    checker_.join();
    const Result<EventLogWritten> result = std::move(*checked_);
    checked_.reset();
    if (LockWasBusy(result)) return;  // the front entry stays; Flush tries again
    // Still the entry that was checked, as Write adds at the back and WriteKept leaves the queue
    // alone during a check.
    const KeptEntry& front = kept_.front();
    if (!result.ok()) {
        Mirror(front.entry, NotWritten(result));
        CountLost(1);
    } else if (front.mirrored && !front.noted)
        Mirror(front.entry, {});
    kept_.pop_front();
}

void ServiceLog::Mirror(const EventLogEntry& entry, const std::string& note) {
    MirrorLines(setup_.mirror, MirrorLine(entry, note));
}

void ServiceLog::CountLost(std::size_t entries) {
    if (!setup_.entryLost) return;
    for (std::size_t i = 0; i < entries; ++i) setup_.entryLost();
}

}  // namespace plandrel
