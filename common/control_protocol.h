#pragma once
// The service's control socket speaks one JSON object per line, each way. A client sends
// one request and reads replies until the closing one:
//
//   {"command":"list"}          -> one task object per task, then {"ok":true,"count":N}
//   {"command":"run","name":N}  -> once the start's outcome is known:
//                                  {"ok":true,"outcome":"started"}, or
//                                  {"ok":false,"outcome":WORD,"text":ENTRY} (not started), or
//                                  {"ok":false,"error":"unknown_task"}
//   {"command":"run","name":N,"wait":true}
//                               -> the same once the run has ended ("success" or "started"
//                                  for an action without an end of its own is ok; a failure
//                                  adds "exit_status" or "signal" where they apply), or
//                                  {"ok":false,"error":"service_stopped"} when the service
//                                  stops first
//   {"command":"reload"}        -> {"ok":true} once config.xml has been read again
//   {"command":"stop"}          -> {"ok":true}, then the service stops as on SIGTERM
//
// Any request may also be answered {"ok":false,"error":"not_allowed"} (a caller that is
// neither root nor the service's account) or "bad_request". A task object has the keys
// name, kind, schedule, next_run, last_start, last_result, last_outcome, last_duration,
// pid, last_success, last_failure; times are ISO 8601 local time with offset, durations seconds, absent values null.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"

namespace plandrel {

inline constexpr const char* kControlSocketName = "zorbex.sock";

// The last result of a task that started and has not (yet) failed.
inline constexpr std::string_view kStartedResult = "started";

// A last result that tells of a failure: any but kStartedResult.
inline bool IsFailedResult(const std::optional<std::string>& result) { return result && *result != kStartedResult; }

// The errors of a closing reply.
inline constexpr const char* kErrorNotAllowed = "not_allowed";
inline constexpr const char* kErrorUnknownTask = "unknown_task";
inline constexpr const char* kErrorBadRequest = "bad_request";
inline constexpr const char* kErrorServiceStopped = "service_stopped";

struct TaskStatus {
    std::string name;
    std::string kind;      // the task list's word for the kind ("Standard Task", ...)
    std::string schedule;  // the task list's summary ("alle 00:10:00, werktags")
    std::optional<std::string> nextRun;
    std::optional<std::string> lastStart;
    // "started", "status N", "signal SIGNAME" or the text of a failed start.
    std::optional<std::string> lastResult;
    std::optional<std::int64_t> pid;
    // The outcome word of that result ("started", "success", "failed", ...).
    std::optional<std::string> lastOutcome = {};
    std::optional<std::int64_t> lastDuration = {};  // seconds the last ended run took
    // When the last successful run ended, and the last failed one (also a signal, a start
    // that failed); kept across restarts like the last start.
    std::optional<std::string> lastSuccess = {};
    std::optional<std::string> lastFailure = {};

    bool failed() const { return IsFailedResult(lastResult); }
    bool operator==(const TaskStatus&) const = default;
};

struct ControlRequest {
    std::string command;  // "list", "run", "reload" or "stop"
    std::string name;     // the task of "run"
    bool wait = false;    // "run": answer once the run has ended, not once it has started
};

struct ControlReply {
    bool ok = false;
    std::string error;  // when not ok: kErrorUnknownTask, kErrorNotAllowed, kErrorBadRequest
    std::int64_t count = 0;
    // The reply to "run": the outcome word, and when the task did not run as asked the
    // entry's text with the exit status or signal name where they apply.
    std::string outcome = {};
    std::string text = {};
    std::optional<int> exitStatus = {};
    std::string signal = {};

    // The closing reply that refuses with `error`.
    static ControlReply Refused(std::string error) {
        ControlReply reply;
        reply.error = std::move(error);
        return reply;
    }
};

std::string ToJsonLine(const TaskStatus& status);
// Every task's line, each ended by a line break.
std::string ToJsonLines(const std::vector<TaskStatus>& tasks);
std::string ToJsonLine(const ControlRequest& request);
std::string ToJsonLine(const ControlReply& reply);

std::optional<ControlRequest> ParseControlRequest(std::string_view line);
// A line of the reply stream: a task object or the closing reply.
struct ControlReplyLine {
    std::optional<TaskStatus> task;
    std::optional<ControlReply> reply;
};
std::optional<ControlReplyLine> ParseControlReplyLine(std::string_view line);
// True for a task object as ToJsonLine writes it (it begins with its name).
bool IsTaskLine(std::string_view line);

// "2026-12-16T08:00:00+01:00"
std::string IsoLocalTime(std::time_t when);
// The moment such a text names (any offset); nullopt for anything else.
std::optional<std::time_t> TimeOfIsoText(std::string_view text);
// The moment a LocalMoment names, as calendar time.
std::time_t TimeOfMoment(const LocalMoment& moment);

}  // namespace plandrel
