/*
 * Builds the ssh command line, words the ways a run can end, and combines both into a blocking
 * run. That run starts the client, waits in short slices so that it can check for abandonment and
 * the deadline in between, and hands a process that ended by itself to SshOutcome.
 */
#include "platform/ssh/ssh_remote_command.h"

#include <QProcess>
#include <QStringList>

#include <chrono>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {

std::vector<std::string> SshArguments(const SshSettings& settings, const std::string& host,
                                      const std::string& remoteCommand) {
    std::vector<std::string> args{settings.program,
                                  "-n",  // stdin from /dev/null: nothing to read, nothing to wait for
                                  "-T",
                                  "-o", "BatchMode=yes",
                                  "-o", "ConnectTimeout=" + std::to_string(settings.connectTimeoutSeconds)};
    // ssh keeps the first value it gets for an option, so an extra "-o BatchMode=no" does not undo
    // the setting above.
    args.insert(args.end(), settings.extraOptions.begin(), settings.extraOptions.end());
    args.push_back("--");
    args.push_back(host);
    args.push_back(remoteCommand);
    return args;
}

namespace {

constexpr std::chrono::milliseconds kAbandonCheckInterval{200};

// Blank lines are skipped and the rest is trimmed, carriage returns included: "\r\n Permission
// denied\r\n" gives "Permission denied". Text of nothing but whitespace gives an empty string,
// which SshOutcome takes as no reason found.
std::string firstLine(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty()) return QString::fromUtf8(trimmed).toStdString();
    }
    return {};
}

}  // namespace

QStringList SshProgramArguments(const SshSettings& settings, const std::string& host, const std::string& remoteCommand) {
    const std::vector<std::string> args = SshArguments(settings, host, remoteCommand);
    QStringList qtArgs;
    // Starts at 1 because QProcess takes the program name separately from its arguments.
    for (std::size_t i = 1; i < args.size(); ++i) qtArgs << QString::fromStdString(args[i]);
    return qtArgs;
}

Result<> SshStartFailure(const SshSettings& settings, const QProcess& ssh) {
    return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::ProgramNotStarted),
                                            {settings.program, ssh.errorString().toStdString()}));
}

Result<> SshTimedOut(const SshSettings& settings) {
    return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::SshTimedOut),
                                            {settings.program, std::to_string(settings.overallTimeoutSeconds)}));
}

Result<> SshStopped(const SshSettings& settings) {
    return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::SshStopped), {settings.program}));
}

Result<> SshOutcome(const SshSettings& settings, QProcess& ssh) {
    // The exit code means something only after a normal exit, so both are tested together.
    if (ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0) return Result<>::success();
    const std::string reason = firstLine(ssh.readAllStandardError());
    // The client's own words take precedence over the general texts, even when it was killed. An
    // exit with 255 and an empty stderr falls through to the exit status text with "255".
    if (!reason.empty()) return Result<>::failure(reason);
    if (ssh.exitStatus() != QProcess::NormalExit)
        return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::ProgramKilled), {settings.program}));
    return Result<>::failure(FillPlaceholders(SharedStrings().text(SharedText::ProgramExitStatus),
                                            {settings.program, std::to_string(ssh.exitCode())}));
}

Result<> RunRemoteCommand(const SshSettings& settings, const std::string& host,
                               const std::string& remoteCommand, const std::function<bool()>& abandon) {
    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::SeparateChannels);
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.start(QString::fromStdString(settings.program), SshProgramArguments(settings, host, remoteCommand));
    if (!ssh.waitForStarted(5000)) return SshStartFailure(settings, ssh);
    // The overall limit counts from the successful start, and the steady clock keeps a change of
    // the system time from stretching or shortening it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.overallTimeoutSeconds);
    // Each pass waits at most 200 ms, which bounds how late an abandon request is noticed; a limit
    // of 60 seconds allows about 300 passes.
    while (!ssh.waitForFinished(int(kAbandonCheckInterval.count()))) {
        // An empty function means that nobody can abandon the run. When abandonment and the
        // deadline coincide, the request is reported as stopped.
        const bool abandoned = abandon && abandon();
        if (!abandoned && std::chrono::steady_clock::now() < deadline) continue;
        ssh.kill();
        // Collects the killed child before the QProcess object goes out of scope.
        ssh.waitForFinished(2000);
        return abandoned ? SshStopped(settings) : SshTimedOut(settings);
    }
    return SshOutcome(settings, ssh);
}

}  // namespace plandrel
