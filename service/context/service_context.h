#pragma once
// What every part of the running service reports through and reads the time from: one
// object made where the service starts, handed to the scheduler, the dispatcher, the
// followers of started programs and the verification of remote requests, which keep a
// reference to it.

#include "common/clock.h"
#include "service/context/log_writer.h"
#include "service/context/outcome_sink.h"

namespace plandrel {

class MailQueue;

struct ServiceContext {
    // Local time for the schedule, wall time for everything else (entry times, last
    // starts, the instant the next evaluation is due).
    const Clock& clock;
    LogWriter writeLog;  // appends to log.xml
    // Where alert and log mails wait (the mail thread); none: no mail goes out from the
    // settings, and the task actions' own mail serves.
    MailQueue* mailQueue = nullptr;
    // Where run outcomes go (the host fans them out to every view); unset: the outcome's
    // entry goes to writeLog as it is.
    OutcomeSink reportOutcome = {};
};

// Every run outcome passes here, made where it is known.
inline void ReportOutcome(const ServiceContext& context, const TaskOutcome& outcome) {
    if (context.reportOutcome) context.reportOutcome(outcome);
    else if (context.writeLog && !outcome.text.empty()) context.writeLog(outcome.source(), outcome.text);
}

}  // namespace plandrel
