/*
 * Runs one ssh child asynchronously: the constructor wires up the process and the timer, and
 * Start() sets both going. Exit, failed start, timeout and Abandon() all lead into finish(), whose
 * flag lets only the first outcome through to the callback. Destroying the object kills the child
 * without calling the callback.
 */
#include "platform/ssh/remote_command_run.h"

#include "platform/ssh/ssh_remote_command.h"

namespace plandrel {

RemoteCommandRun::RemoteCommandRun(SshSettings settings, const std::string& host, const std::string& remoteCommand,
                                   Done done, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), done_(std::move(done)) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash is followed by finished() as well, so only a failed start, which is not, has to
        // be reported here.
        if (error == QProcess::FailedToStart) finish(SshStartFailure(settings_, process_));
    });
    connect(&process_, &QProcess::finished, this, [this] { finish(SshOutcome(settings_, process_)); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        killChild();
        finish(SshTimedOut(settings_));
    });
    program_ = QString::fromStdString(settings_.program);
    arguments_ = SshProgramArguments(settings_, host, remoteCommand);
}

void RemoteCommandRun::Start() {
    // The timer goes first because start() may report a failure at once; started afterwards, it
    // would keep running for a request that is already over.
    deadline_.start(std::chrono::seconds(settings_.overallTimeoutSeconds));
    process_.start(program_, arguments_);  // execvp, no shell
}

RemoteCommandRun::~RemoteCommandRun() { killChild(); }

void RemoteCommandRun::Abandon() {
    killChild();
    finish(SshStopped(settings_));
}

void RemoteCommandRun::killChild() {
    if (process_.state() == QProcess::NotRunning) return;
    // Otherwise the kill itself would arrive as an ssh outcome and reach finish() ahead of the
    // caller's timeout or stop text.
    process_.disconnect(this);
    process_.kill();
    // A killed child is gone at once; this only collects it.
    process_.waitForFinished(1000);
}

void RemoteCommandRun::finish(const Result<>& result) {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    if (done_) done_(result);
}

}  // namespace plandrel
