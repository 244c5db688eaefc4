#pragma once
// The actions a due task can trigger besides starting a program. The dispatcher
// (TaskTimer_Timer) only talks to these interfaces; the shutdown, remote shutdown and
// mail modules provide the real implementations, and UnavailableTaskActions stands in
// for any of them that this build does not have yet.
//
// Every action reports its outcome as a Result<>. For a refused request the dispatcher
// writes the system's own words (`error()`) into log.xml, or when there are none the
// system's text for `code()`; a refusal with neither adds no entry of its own.

#include <functional>
#include <string>

#include "common/result.h"
#include "platform/power/power_control.h"

namespace plandrel {

// Receives an action's outcome on the event loop's thread, once, when it is known.
using ActionDone = std::function<void(const Result<>&)>;

// Log off the current user, reboot or power off this machine. `force` closes down even
// past shutdown inhibitors. Returns as soon as the system accepted (or refused) the
// request; never waits for the shutdown itself.
class LocalShutdownAction {
public:
    virtual ~LocalShutdownAction() = default;
    virtual Result<> LocalShutdown(PowerAction action, bool force) = 0;
};

// No force choice: the target's own shutdown ends every session when the notice has run out.
struct RemoteShutdownRequest {
    std::string computer;       // the task's exe field: the target machine's name
    bool reboot = true;         // restart after the shutdown
    bool allowLocal = false;    // act even when `computer` is this machine
    int timeoutSeconds = 0;     // how long the target shows `message` before acting
    std::string message;        // shown to the target's users
};

// Ask another machine to reboot or shut down, and watch by ping that it really did.
class RemoteShutdownAction {
public:
    virtual ~RemoteShutdownAction() = default;
    virtual Result<> RemoteShutdown(const RemoteShutdownRequest& request) = 0;
    // The same without waiting: the service's thread goes on while the request runs and
    // `done` hears the outcome. Unless overridden, the waiting form answers at once.
    virtual void RemoteShutdownAsync(const RemoteShutdownRequest& request, ActionDone done) {
        done(RemoteShutdown(request));
    }
    // The service stops: requests still running end now and report failure.
    virtual void EndRunningRequests() {}
    // Called only after an accepted request: starts the reachability check of the task
    // named `taskName`; the check writes its own log.xml entries and reports its verdict
    // as the run's outcome.
    virtual void StartVerification(const std::string& taskName) = 0;
};

// Alert mails for failed tasks and the log mail of a "Log Datei senden" task.
class MailActions {
public:
    virtual ~MailActions() = default;
    // Mails log.xml to the address in the exe field of the task `taskName`; ok when the
    // mail was delivered.
    virtual Result<> SendLogFile(const std::string& taskName) = 0;
    // The same without waiting for the servers; `done` hears the outcome. Unless
    // overridden, the waiting form answers at once.
    virtual void SendLogFileAsync(const std::string& taskName, ActionDone done) { done(SendLogFile(taskName)); }
    // Tells every receiver that the task `taskName` failed. Its own failure is not the
    // dispatcher's business, hence no result.
    virtual void SendAlertMail(const std::string& taskName) = 0;
    // The alert for a program that ended badly: the body carries `detail` (the log entry)
    // after the configured text and an empty line.
    virtual void SendFailureAlert(const std::string& taskName, const std::string& detail) {
        (void)detail;
        SendAlertMail(taskName);
    }
};

// What the dispatcher is given; none of the pointers may be null (use
// UnavailableTaskActions for what is missing).
struct TaskActions {
    LocalShutdownAction* local = nullptr;
    RemoteShutdownAction* remote = nullptr;
    MailActions* mail = nullptr;
};

}  // namespace plandrel
