#pragma once
// The running service: the start request (load the task list, arm the timers, evaluate
// once, log the start), the one-second CheckTimer, the task timers' handler and the stop
// request. Everything runs on the thread of the Qt event loop, one event at a time.

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/mail/mailer.h"
#include "service/scheduler_mail_actions.h"
#include "service/task_dispatcher.h"
#include "service/task_scheduler.h"

namespace plandrel {

class AppEventLog;
class Clock;

struct ServiceHostSetup {
    std::filesystem::path programDirectory;
    std::string appTitle;  // program title and file name for error reports
    std::string exeName;
    const Clock* clock = nullptr;
    AppEventLog* eventLog = nullptr;
    ProgramLauncher* launcher = nullptr;
    TaskActions actions;
    LogWriter writeLog;  // appends to log.xml
    // The mail component. When given, alert and log mails go through the running
    // scheduler's mail settings (replacing actions.mail); when not, actions.mail serves.
    Mailer* mailer = nullptr;
    // Makes the task timer set; its timers call the handler with their index.
    std::function<std::unique_ptr<TaskTimerSet>(TaskTimerSet::TimerHandler)> makeTaskTimers;
};

class ServiceHost final : public QObject {
    Q_OBJECT
public:
    // The source of the host's own log.xml entries.
    static constexpr const char* kLogSource = "zorbex";

    explicit ServiceHost(ServiceHostSetup setup, QObject* parent = nullptr);
    ~ServiceHost() override;

    // The start request. False when the task list could not be loaded: the reason is in
    // both logs and the service must end.
    bool Start();
    // The stop request: no task runs after it.
    void Stop();
    // The reload request (systemctl reload): a stop and a start as a restart would do
    // them, in the same process, so programs that tasks started stay its children. False
    // when the new task list could not be loaded: the service must end as after a start.
    bool Reload();
    bool IsRunning() const { return Scheduler != nullptr; }

    void TaskTimer_Timer(int index);
    TaskScheduler* scheduler() { return Scheduler.get(); }

signals:
    // ListLoadErr asks for the service to stop. It is delivered after the start request
    // has been handled to its end, like a stop request from the service manager.
    void stopRequested();

private:
    void Scheduler_ListLoadErr(const std::string& errMsg);

    ServiceHostSetup setup_;
    SchedulerMailActions mailActions_;
    TaskDispatcher dispatcher_;
    QTimer CheckTimer;
    std::unique_ptr<TaskScheduler> Scheduler;
};

}  // namespace plandrel
