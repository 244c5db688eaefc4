// zorbex: the scheduler service and its own installer.
//   zorbex -i               install the systemd unit and enable it
//   zorbex -u               disable and remove it
//   zorbex --list [--json]  the tasks as the running service sees them
//   zorbex --run NAME [--wait]  ask the running service to run a task now (and wait for its end)
//   zorbex --check [FILE]   read config.xml (or FILE) as the service would, change nothing
//   zorbex                  run (systemd starts it so; in a terminal it runs in the foreground)
//   zorbex --metrics-dir DIR  run, writing the metrics for node_exporter into DIR

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/config_names.h"
#include "common/control_protocol.h"
#include "common/event_log.h"
#include "common/install_locations.h"
#include "common/program_dir.h"
#include "common/string_table.h"
#include "platform/journal/app_event_log.h"
#include "platform/journal/journal_record.h"
#include "platform/journal/task_output_journal.h"
#include "platform/icmp/echo_sender.h"
#include "platform/power/logind_power_control.h"
#include "platform/mail/mail_module.h"
#include "platform/mail/module_mailer.h"
#include "platform/process/posix_program_launcher.h"
#include "platform/process/spawn_helper.h"
#include "platform/systemd/service_notify.h"
#include "platform/systemd/service_unit.h"
#include "platform/process/service_instance_lock.h"
#include "platform/process/signal_watcher.h"
#include "platform/ssh/ssh_settings.h"
#include "common/clock.h"
#include "service/check/check_command.h"
#include "service/host/command_line.h"
#include "service/control/control_commands.h"
#include "service/control/control_server.h"
#include "service/schedule/countdown_timer_set.h"
#include "service/mail/mail_thread.h"
#include "service/results/mirror_text.h"
#include "service/results/outcome_journal.h"
#include "service/host/open_file_limit.h"
#include "service/host/second_start.h"
#include "service/host/service_host.h"
#include "service/metrics/mail_failure_watch.h"
#include "service/metrics/metrics_file.h"
#include "service/metrics/metrics_publisher.h"
#include "service/results/service_log.h"
#include "service/power/shutdown_task_actions.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "resources/service_text.h"

namespace {

// How long a stopping service lets a mail in transfer (its server has greeted) finish:
// well inside the 10 s a stop is given, so that the rest of the stop fits even under load.
constexpr std::chrono::seconds kMailGraceAtStop{7};
// How long a stop waits for the results of starts the spawn helper has been given (a
// start takes well under a millisecond).
constexpr std::chrono::milliseconds kSpawnsSettleAtStop{1000};

void ReportLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", plandrel::EscapeForJournal(line).c_str());
    std::fflush(stderr);
}

// The build's metrics folder unless the command line names one; none: no metrics file.
std::unique_ptr<plandrel::MetricsPublisher> MakeMetrics(const std::filesystem::path& named, plandrel::AppEventLog& eventLog,
                                                        const plandrel::ServiceHost& host) {
    using namespace plandrel;
    const std::filesystem::path folder = named.empty() ? MetricsDirectory() : std::filesystem::absolute(named);
    if (folder.empty()) return nullptr;
    // node_exporter's folder may not be there yet, where its package came after ours.
    if (const Result<> made = MakeMetricsFolder(folder); !made.ok()) {
        const std::string text =
            FillPlaceholders(ServiceStrings().text(ServiceText::MetricsFolderNotMade), {folder.string(), made.error()});
        ReportLine(text);
        eventLog.LogEvent(EventWarning, 0, text);
    }
    MetricsSetup setup;
    setup.folder = folder;
    setup.statuses = [&host] { return host.taskStatuses(); };
    setup.reportFailure = [&eventLog](const std::string& reason) {
        const std::string text = FillPlaceholders(ServiceStrings().text(ServiceText::MetricsNotWritten), {reason});
        ReportLine(text);
        eventLog.LogEvent(EventWarning, 0, text);
    };
    return std::make_unique<MetricsPublisher>(std::move(setup));
}

int RunService(int argc, char** argv, const plandrel::CommandLine& command, plandrel::AppEventLog& eventLog) {
    using namespace plandrel;
    const auto programDirectory = ProgramDirectory();
    // One service per settings folder, settled before anything that has an effect: a
    // second one ends here without a log entry and without touching the first one's socket.
    const auto lockFile = RuntimeDirectory(programDirectory) / kServiceLockFileName;
    const ServiceInstanceLock instance(lockFile);
    if (instance.outcome() != ServiceInstanceLock::Outcome::Taken) return RefuseStart(instance, lockFile.c_str(), eventLog);
    RaiseOpenFileLimit();
    // Forked while the service is small, with one thread and few descriptors: the
    // programs are started there (see spawn_server.h).
    const HelperProcess spawnHelper = ForkSpawnHelper(std::string(kServiceName) + "-spawn");
    QCoreApplication app(argc, argv);

    SignalWatcher signalWatcher;
    const char* path = std::getenv("PATH");
    PosixProgramLauncher launcher(path ? path : "/usr/local/bin:/usr/bin:/bin");
    UnavailableTaskActions unavailable(&ReportLine);
    SystemClock clock;
    // Made once the host is: the metrics read its task statuses.
    std::unique_ptr<MetricsPublisher> metrics;
    ServiceLogSetup logSetup{LogDirectory(programDirectory)};
    logSetup.entryLost = [&metrics] { if (metrics) metrics->NoteUnwrittenLogEntry(); };
    ServiceLog serviceLog(clock, std::move(logSetup));

    // Mail goes out on a thread of its own; a stop lets only a message in transfer finish.
    // Mail problems (the module, a server refused before the login) go to stderr and the journal.
    const auto reportMailProblem = [&eventLog](const std::string& reason) {
        ReportLine(reason);
        eventLog.LogEvent(EventError, 0, reason);
    };
    MailStopGate mailGate(&SignalWatcher::StopSignalled);
    CurlMailerOptions mailerOptions;
    mailerOptions.abandon = [&mailGate] { return mailGate.Abandon(); };
    mailerOptions.greeted = [&mailGate] { mailGate.Greeted(); };
    mailerOptions.report = reportMailProblem;
    ModuleMailer mailer(programDirectory / kMailModuleFileName, mailerOptions, reportMailProblem);
    MailThread mailThread(mailer, mailGate, &ReportLine);
    MailFailureWatch mailQueue(mailThread, [&metrics] { if (metrics) metrics->NoteFailedMail(); });
    // The remote checks are made before the host and report their verdicts to it.
    ServiceHost* running = nullptr;
    const ServiceContext context{clock, serviceLog.writer(), &mailQueue, [&running, &serviceLog](const TaskOutcome& outcome) {
                                     if (running) running->reportOutcome(outcome);
                                     else if (!outcome.text.empty()) serviceLog.Write(outcome.source(), outcome.text);
                                 }};

    // Task types 1 to 5: logind for this machine, ssh for others, and the ping check
    // that follows a remote request. The check looks its task up in the running task list.
    LogindPowerControl logind;
    IcmpEchoSender pinger;
    VerifyTimers verification(context, VerifyTimersSetup{
        [&running](const std::string& name) {
            const TaskScheduler* scheduler = running ? running->scheduler() : nullptr;
            if (!scheduler) return VerificationTarget{};
            return VerificationTarget{scheduler->Get_TaskPath(name), scheduler->Get_TaskType(name)};
        },
        &pinger, {}});
    RemoteShutdownContext remote;
    remote.ssh = LoadSshSettings(ConfigDirectory(programDirectory));
    remote.reportToApplicationLog = [&eventLog](const std::string& text) { eventLog.LogEvent(EventError, 0, text); };
    remote.stopping = &SignalWatcher::StopSignalled;
    ShutdownTaskActions shutdownActions(logind, std::move(remote), verification);

    ServiceHostSetup setup;
    setup.programDirectory = programDirectory;
    setup.appTitle = kServiceName;
    setup.exeName = kServiceName;
    setup.eventLog = &eventLog;
    setup.launcher = &launcher;
    setup.actions = {&shutdownActions, &shutdownActions, &unavailable};
    setup.stopSeen = &SignalWatcher::StopSignalled;
    setup.makeTaskTimers = [](TaskTimerSet::TimerHandler handler) {
        return std::make_unique<CountdownTimerSet>(std::move(handler));
    };
    setup.stateFile = StateDirectory(programDirectory) / kStateFileName;
    setup.outputSink = [](std::string_view task, std::string_view line) { SendTaskOutputLine(task, line); };
    // Under systemd each outcome is one journal record with its fields; its log.xml entry
    // then has no second copy through standard error.
    if (StandardErrorIsJournal()) {
        setup.journal = [](const TaskOutcome& outcome) { SendJournalRecord(OutcomeJournalFields(outcome)); };
        setup.writeOutcomeEntry = serviceLog.unmirroredWriter();
    }
    setup.nextRunsMoved = [&metrics] { if (metrics) metrics->NextRunsMoved(); };
    ServiceHost host(context, std::move(setup));
    running = &host;
    metrics = MakeMetrics(command.metricsDir, eventLog, host);
    // The one place the metrics hear of outcomes.
    host.addOutcomeListener([&metrics](const TaskOutcome& outcome) {
        if (metrics) metrics->Note(outcome);
    });

    const auto collectExits = [&launcher, &host] { host.childrenExited(launcher.CollectExited()); };
    QObject::connect(&signalWatcher, &SignalWatcher::childExited, collectExits);
    launcher.MakeLoneStartsHere(true);
    launcher.UseHelper(spawnHelper, collectExits, [&eventLog] {
        const std::string text = ServiceStrings().text(ServiceText::SpawnHelperGone);
        ReportLine(text);
        eventLog.LogEvent(EventWarning, 0, text);
    });
    // Stop means stop: the mail gate closes first, so that the failure alerts of requests
    // ended by host.stop() are reported as dropped rather than begun.
    auto stop = [&](int exitCode) {
        NotifyServiceStopping();
        // The starts the helper has been given are logged; those it has not are not made.
        launcher.Settle(kSpawnsSettleAtStop);
        mailThread.Stop(kMailGraceAtStop);
        // Before the stop, while the host still has its task list to show.
        if (metrics) metrics->Flush();
        host.stop();
        app.exit(exitCode);
    };
    QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, [&](int) { stop(0); });

    // SIGHUP and the socket's "reload" alike.
    auto reload = [&] {
        NotifyServiceReloading();
        // Settings that cannot be used are logged and leave the running tasks as they were.
        host.reload();
        if (metrics) metrics->Reloaded();
        ::malloc_trim(0);
        NotifyServiceReady();
    };
    QObject::connect(&signalWatcher, &SignalWatcher::reloadRequested, reload);

    // Settings that cannot be used (a bad mail entry after a good task list) stop the
    // service once it has started, with the status that keeps systemd from restarting it.
    QObject::connect(
        &host, &ServiceHost::stopRequested, &app,
        [&] { stop(kExitTaskListUnusable); },
        Qt::QueuedConnection);

    RemoveStaleLogTemporaries(LogDirectory(programDirectory) / kEventLogFileName);
    if (!host.start()) return kExitTaskListUnusable;
    if (metrics) metrics->Started(clock.WallTime());

    // The control socket: "zorbex --list", "zorbex --run" and the configuration program.
    // Without it the service still schedules; only the control is missing.
    // The socket's "stop" is a SIGTERM by other means: it begins once its reply is out.
    ControlServer control(ControlHandlers{[&host] { return host.taskStatuses(); },
                                          [&host](const ControlRequest& request, ControlResponder respond) {
                                              host.runNow(request.name, request.wait, std::move(respond));
                                          },
                                          reload,
                                          [&] { QMetaObject::invokeMethod(&app, [&] { stop(0); }, Qt::QueuedConnection); }});
    const auto socketPath = RuntimeDirectory(programDirectory) / kControlSocketName;
    if (std::string reason; !control.Listen(socketPath, reason)) {
        const std::string text = FillPlaceholders(ServiceStrings().text(ServiceText::ControlUnavailable), {socketPath.string(), reason});
        std::fprintf(stderr, "%s\n", text.c_str());
        eventLog.LogEvent(EventWarning, 0, text);
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &control, &ControlServer::Close);
    // Reading the task list took far more heap than the running service keeps; hand the
    // rest back before settling down to wait.
    ::malloc_trim(0);
    NotifyServiceReady();
    const int exitCode = app.exec();
    mailThread.Join();
    // The outcome of a log mail that finished within the grace is still written.
    QCoreApplication::sendPostedEvents();
    running = nullptr;  // the host goes first; a late check has nowhere to report
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plandrel;
    JournalEventLog eventLog;
    try {
        const CommandLine command = ParseArguments(argc, argv);
        const auto action = command.action;
        if (action == CommandLineAction::RunService) return RunService(argc, argv, command, eventLog);
        if (action == CommandLineAction::Help || action == CommandLineAction::Version) {
            if (action == CommandLineAction::Help) PrintUsage(stdout);
            else std::printf("zorbex %s\n", PLANDREL_VERSION);
            return 0;
        }
        if (action == CommandLineAction::List || action == CommandLineAction::ListJson ||
            action == CommandLineAction::RunTask) {
            const auto programDirectory = ProgramDirectory();
            SystemClock clock;
            const ControlCommandSetup control{RuntimeDirectory(programDirectory) / kControlSocketName,
                                              ConfigDirectory(programDirectory) / config_names::kFileName, &clock};
            if (action == CommandLineAction::RunTask) return RunTaskNow(control, command.taskName, command.wait);
            return ListTasks(control, action == CommandLineAction::ListJson);
        }

        if (action == CommandLineAction::Check) return RunSettingsCheck(SettingsCheckRequest(command.file));

        SystemctlServiceManager manager;
        std::error_code error;
        auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) executable = ProgramDirectory() / kServiceName;
        const ServiceUnitKind unitKind = NamesOwnFolders() ? ServiceUnitKind::Package : ServiceUnitKind::Portable;
        InstallerSetup installer{kSystemUnitDirectory, executable, &manager, &eventLog, unitKind};
        if (unitKind == ServiceUnitKind::Package) installer.packageUnitDirectory = kPackageUnitDirectory;
        return RunInstallerAction(action, installer);
    } catch (const std::exception& error) {
        return ReportStartError(eventLog, error);
    }
}
