#include "service/results/service_log.h"

#include <ctime>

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

void MirrorLine(std::FILE* mirror, const EventLogEntry& entry, const std::string& note) {
    if (!mirror) return;
    std::string line = EscapeForJournal(entry.time) + " " + EscapeForJournal(entry.source) + ": " +
                       EscapeForJournal(entry.msg);
    if (!note.empty()) line += " [" + EscapeForJournal(note) + "]";
    std::fprintf(mirror, "%s\n", line.c_str());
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
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { Flush(setup_.lockPatience); });
}

ServiceLog::~ServiceLog() {
    TakeCheckResult();  // waits for a check still running
    // Nobody waits for the service's thread any more: a log to read through is read here.
    WriteKept(kPatienceAtExit, ForeignLogHandling::CheckNow);
}

void ServiceLog::Write(const std::string& source, const std::string& message, bool mirrored) {
    EventLogEntry entry = EntryAt(clock_.WallTime(), source, message);
    if (!kept_.empty()) {
        // Behind entries that wait: in order, never before them.
        Mirror(entry, Checking() ? WaitsForCheck() : WaitsForLock());
        kept_.push_back(std::move(entry));
        return;
    }
    const auto result = AppendLogEntry(setup_.logDirectory / kEventLogFileName, entry, setup_.lockPatience,
                                       ForeignLogHandling::LeaveToCaller);
    if (result.ok()) {
        if (mirrored) Mirror(entry, {});
    } else if (LockWasBusy(result)) {
        Mirror(entry, WaitsForLock());
        kept_.push_back(std::move(entry));
        retry_.start(setup_.retryEvery);
    } else if (LogNeedsCheck(result)) {
        Mirror(entry, WaitsForCheck());
        kept_.push_back(std::move(entry));
        StartCheck();
    } else {
        Lost(entry, result);
    }
}

LogWriter ServiceLog::writer() {
    return [this](const std::string& source, const std::string& message) { Write(source, message); };
}

LogWriter ServiceLog::unmirroredWriter() {
    return [this](const std::string& source, const std::string& message) { Write(source, message, false); };
}

void ServiceLog::Flush(std::chrono::milliseconds patience) {
    if (!WriteKept(patience, ForeignLogHandling::LeaveToCaller) && !retry_.isActive()) retry_.start(setup_.retryEvery);
}

bool ServiceLog::WriteKept(std::chrono::milliseconds patience, ForeignLogHandling foreign) {
    if (Checking()) return true;  // the check writes the front entry; the rest follow when it is done
    const auto logFile = setup_.logDirectory / kEventLogFileName;
    while (!kept_.empty()) {
        const auto result = AppendLogEntry(logFile, kept_.front(), patience, foreign);
        if (LockWasBusy(result)) return false;
        if (LogNeedsCheck(result)) {
            StartCheck();
            return true;
        }
        // Written now, or lost for another reason: then the mirror says why.
        if (!result.ok()) Lost(kept_.front(), result);
        kept_.pop_front();
    }
    return true;
}

void ServiceLog::StartCheck() {
    checked_.reset();
    checker_ = std::thread([this, logFile = setup_.logDirectory / kEventLogFileName, entry = kept_.front()] {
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
    if (!result.ok()) Mirror(kept_.front(), NotWritten(result));
    kept_.pop_front();
}

void ServiceLog::Mirror(const EventLogEntry& entry, const std::string& note) { MirrorLine(setup_.mirror, entry, note); }

void ServiceLog::Lost(const EventLogEntry& entry, const Result<EventLogWritten>& result) {
    Mirror(entry, NotWritten(result));
    if (setup_.entryLost) setup_.entryLost();
}

}  // namespace plandrel
