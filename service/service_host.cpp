/*
 * Ties one TaskScheduler to the event loop, the logs and the task dispatcher. Start builds the
 * scheduler, loads the task list and evaluates the schedule once; CheckTimer then repeats the
 * evaluation each second, and a due task comes back through TaskTimer_Timer to the dispatcher. The
 * Scheduler pointer is the running state: it is empty before Start, after a failed one and after
 * Stop, so the timer handlers test it before use.
 */
#include "service/service_host.h"

#include "common/string_table.h"
#include "platform/journal/app_event_log.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {
constexpr int kListLoadEventId = 109;
constexpr const char* kLoadErrorSource = "Plandrel";

TaskActions WithMail(TaskActions actions, MailActions* mail) {
    if (mail) actions.mail = mail;
    return actions;
}
}  // namespace

// The mail actions get a function instead of a pointer, because each Start creates a new scheduler
// and Stop destroys it. The later initializers read setup_, since the parameter has been moved
// from by then.
ServiceHost::ServiceHost(ServiceHostSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      mailActions_([this] { return Scheduler.get(); }),
      dispatcher_(DispatcherSetup{setup_.programDirectory, setup_.launcher,
                                  WithMail(setup_.actions, setup_.mailer ? &mailActions_ : nullptr),
                                  setup_.writeLog}) {
    CheckTimer.setInterval(1000);
    connect(&CheckTimer, &QTimer::timeout, this, [this] {
        if (Scheduler) Scheduler->CheckTaskTimers();
    });
}

ServiceHost::~ServiceHost() = default;

bool ServiceHost::Start() {
    CheckTimer.setInterval(1000);
    TaskSchedulerSetup schedulerSetup;
    schedulerSetup.programDirectory = setup_.programDirectory;
    schedulerSetup.appTitle = setup_.appTitle;
    schedulerSetup.exeName = setup_.exeName;
    schedulerSetup.clock = setup_.clock;
    schedulerSetup.ListLoadErr = [this](const std::string& errMsg) { Scheduler_ListLoadErr(errMsg); };
    schedulerSetup.runTask = [this](int index) { TaskTimer_Timer(index); };
    schedulerSetup.mailer = setup_.mailer;
    schedulerSetup.writeLog = setup_.writeLog;
    Scheduler = std::make_unique<TaskScheduler>(std::move(schedulerSetup),
                                                setup_.makeTaskTimers([this](int index) { TaskTimer_Timer(index); }));

    if (!Scheduler->LoadTaskList()) {
        Scheduler.reset();
        return false;
    }
    CheckTimer.start();
    // A bad mail entry is logged and asks for the stop through ListLoadErr; the start
    // itself goes on.
    Scheduler->LoadMailSettings();
    // The order matters: the timers are made from the loaded task table, and the evaluation that
    // follows switches those timers.
    Scheduler->InitTaskTimers();
    Scheduler->CheckTaskTimers();
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStarted));
    return true;
}

void ServiceHost::Stop() {
    CheckTimer.stop();
    // A second Stop, or one after a failed Start, ends here and logs no stop entry.
    if (!Scheduler) return;
    Scheduler.reset();  // the task timers go with it
    setup_.writeLog(kLogSource, ServiceStrings().text(ServiceText::ServiceStopped));
}

void ServiceHost::TaskTimer_Timer(int index) {
    if (!Scheduler) return;
    dispatcher_.Dispatch(Scheduler->Tasks(), Scheduler->TaskTimer().Tag(index));
}

void ServiceHost::Scheduler_ListLoadErr(const std::string& errMsg) {
    setup_.eventLog->LogEvent(EventError, kListLoadEventId, errMsg);
    setup_.writeLog(kLoadErrorSource, errMsg);
    emit stopRequested();
}

}  // namespace plandrel
