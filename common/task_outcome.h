#pragma once
// One run outcome of a task, as data: made once where the outcome is known (the
// dispatcher, the followers of started programs, the remote and mail actions) and handed
// to every view — the log.xml entry, the alert mail, the task's health, the journal
// record, the state file, the socket's answer, the metrics. No view learns an outcome by
// reading an entry's text back.
//
// The words are the one list every view names outcomes by (journal field, JSON, socket,
// metrics label); fields are only ever added.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

enum class OutcomeKind {
    Started,      // a program or action begun; for kinds without an end of their own, "Ausgeführt"
    Success,      // the program ended with status 0, or the action completed
    Failed,       // the program ended with a status other than 0 (exitStatus), or the action failed
    Signal,       // the program was ended by a signal (signal)
    StartFailed,  // nothing could be started (code, text)
    Skipped,      // not started, the previous run still runs
    CaughtUp,     // a missed start made up right after the service start
};

// "started", "success", "failed", "signal", "start_failed", "skipped", "caught_up"
std::string_view OutcomeWord(OutcomeKind kind);
std::optional<OutcomeKind> OutcomeFromWord(std::string_view word);
// Every kind, in the order above: for tables of counters.
inline constexpr OutcomeKind kAllOutcomeKinds[] = {OutcomeKind::Started, OutcomeKind::Success,    OutcomeKind::Failed,
                                                    OutcomeKind::Signal,  OutcomeKind::StartFailed, OutcomeKind::Skipped,
                                                    OutcomeKind::CaughtUp};

// A failure: an alert goes out, the journal record is an error.
inline bool IsFailure(OutcomeKind kind) {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::Signal || kind == OutcomeKind::StartFailed;
}
// The end of a run (or of a start that never became one): --run --wait stops waiting.
inline bool EndsRun(OutcomeKind kind) { return kind != OutcomeKind::Started && kind != OutcomeKind::CaughtUp; }

struct TaskOutcome {
    std::string task;  // the task's name (raw bytes)
    OutcomeKind kind = OutcomeKind::StartFailed;
    std::time_t at = 0;                      // when the outcome became known
    std::optional<std::time_t> startedAt;    // the start this outcome ends, for its duration
    std::optional<int> exitStatus;           // Success (0) and Failed of a program
    std::optional<int> signal;               // Signal: the signal's number
    int code = 0;                            // StartFailed: the start error code
    std::string text;                        // the entry's text, as log.xml has it
    int messageId = 0;                       // the string table number of that text; 0: the system's own words
    // The log entry's source when it is not the task: a remote check names the computer.
    std::string entrySource;
    // This outcome is not the run's last: a program's exit or a remote check follows.
    bool endsLater = false;
    // The process of a started program, in its start and in its end: tells runs of one
    // task apart. 0: no program.
    std::int64_t pid = 0;

    const std::string& source() const { return entrySource.empty() ? task : entrySource; }
};

}  // namespace plandrel
