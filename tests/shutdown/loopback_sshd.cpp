/*
 * Sets up a throwaway ssh target in a temporary folder: keys, a stub shutdown, a forced command,
 * server and client configurations, and an sshd process that uses them. The constructor does all
 * of it and waits until sshd listens; callers check startError() before anything else. Requests
 * made with clientSettings() pass through sshd to the forced command, which appends to files that
 * the recorded...() methods read back. The configurations contain the port and the key texts, so
 * keys and ports must exist before they are written.
 */
#include "loopback_sshd.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <filesystem>

namespace {

bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(content);
    file.close();
    // Without explicit permissions the file keeps the mode it was created with.
    return permissions == QFile::Permissions{} || file.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that is missing reads as empty, so records that no request has written yet come out
    // as an empty list.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<std::string> lines(const QByteArray& text) {
    std::vector<std::string> result;
    for (const QByteArray& line : text.split('\n')) {
        // "a\nb\n" splits into "a", "b" and an empty piece after the last newline; dropping that
        // leaves two entries. A stub call without arguments writes an empty line and is dropped
        // likewise.
        if (!line.isEmpty()) result.push_back(line.toStdString());
    }
    return result;
}

bool generateKey(const QString& path) {
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-C"), QStringLiteral("plandrel-test"), QStringLiteral("-f"), path});
    // The first test fails if ssh-keygen is not installed or takes over 20 s, the second if it
    // reports an error. The public half lands beside the key as path + ".pub".
    return keygen.waitForFinished(20000) && keygen.exitCode() == 0;
}

// Mode 0755. sshd's shell starts the scripts by path, which takes the execute bit.
const auto kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

}  // namespace

int FreeLoopbackPort() {
    QTcpServer server;
    // Port 0 lets the system choose. The server closes on return, so the port is free for sshd but
    // not reserved; 0 as result means failure.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    return server.serverPort();
}

LoopbackSshd::LoopbackSshd() {
    // A failed writeFile returns without a text, so this one makes sure that startError() is never
    // empty after a failed start.
    if (!start() && error_.empty()) error_ = "sshd could not be set up";
}

LoopbackSshd::~LoopbackSshd() {
    // sshd has to be gone before dir_ is destroyed and takes the configuration and keys with it.
    // It gets 3 s to end by itself, then it is killed. The pointer is null if start() failed
    // early.
    if (sshd_ && sshd_->state() != QProcess::NotRunning) {
        sshd_->terminate();
        if (!sshd_->waitForFinished(3000)) {
            sshd_->kill();
            sshd_->waitForFinished(3000);
        }
    }
}

bool LoopbackSshd::start() {
    if (!dir_.isValid()) return error_ = "no temporary folder", false;
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) return error_ = "openssh-server is not installed", false;
    // sshd insists on its privilege separation folder.
    std::error_code ignored;
    // The overload with an error code does not throw; whether the folder will do is left to sshd's
    // own check at start.
    std::filesystem::create_directories("/run/sshd", ignored);

    if (!generateKey(path("host_key")) || !generateKey(path("client_key"))) return error_ = "ssh-keygen failed", false;
    QDir().mkpath(path("bin"));
    const QByteArray dir = dir_.path().toUtf8();
    // The stub sits where the target's shell looks for "shutdown".
    if (!writeFile(path("bin/shutdown"),
                   "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + dir +
                       "/arguments'\necho >> '" + dir + "/arguments'\n",
                   kExecutable)) {
        return false;
    }
    // The command is recorded before it is evaluated, quotes included, so even one that fails
    // leaves a trace. eval then resolves the quotes as a login shell would, which makes 'x y' a
    // single argument.
    if (!writeFile(path("forced_command"),
                   "#!/bin/sh\nprintf '%s\\n' \"$SSH_ORIGINAL_COMMAND\" >> '" + dir + "/commands'\nPATH='" + dir +
                       "/bin'\nexport PATH\neval \"$SSH_ORIGINAL_COMMAND\"\n",
                   kExecutable)) {
        return false;
    }
    // An authorized_keys entry is one line, so the key's own newline is cut off before the line is
    // put together.
    const QByteArray clientKey = readFile(path("client_key.pub")).trimmed();
    if (!writeFile(path("authorized_keys"), "command=\"" + dir + "/forced_command\",restrict " + clientKey + "\n")) {
        return false;
    }

    port_ = FreeLoopbackPort();
    closedPort_ = FreeLoopbackPort();
    const passwd* user = ::getpwuid(::getuid());
    if (!port_ || !closedPort_ || !user) return error_ = "no free port", false;
    // StrictModes no keeps sshd from refusing the key file over the modes of the folders above it.
    // forced-commands-only lets the tests run as root too, since the one key carries a command.
    const QByteArray config = "Port " + QByteArray::number(port_) +
                              "\nListenAddress 127.0.0.1\nHostKey " + dir +
                              "/host_key\nAuthorizedKeysFile " + dir +
                              "/authorized_keys\nStrictModes no\nPidFile none\nUsePAM no\n"
                              "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                              "PermitRootLogin forced-commands-only\nAllowUsers " +
                              QByteArray(user->pw_name) + "\nLogLevel VERBOSE\n";
    if (!writeFile(path("sshd_config"), config)) return false;
    const QByteArray hostKey = readFile(path("host_key.pub")).trimmed();
    if (!writeFile(path("known_hosts"), "[127.0.0.1]:" + QByteArray::number(port_) + " " + hostKey + "\n") ||
        !writeClientConfig(QStringLiteral("ssh_config"), port_) ||
        !writeClientConfig(QStringLiteral("ssh_config_refused"), closedPort_)) {
        return false;
    }

    sshd_ = std::make_unique<QProcess>();
    // waitForReadyRead watches only the current read channel, and -e sends sshd's log to stderr.
    // -D keeps sshd in the foreground, so this QProcess stays the one to watch and stop.
    sshd_->setReadChannel(QProcess::StandardError);
    sshd_->start(QStringLiteral("/usr/sbin/sshd"),
                 {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), path("sshd_config")});
    if (!sshd_->waitForStarted(5000)) return error_ = "sshd does not start", false;
    // sshd says so on stderr once it listens; a probe connection instead would leave a
    // half-started child behind.
    QByteArray said;
    // At most 100 waits of 100 ms, about 10 s. The output is collected because the awaited text
    // may arrive in pieces, and it goes into the error text if sshd ends.
    for (int attempt = 0; attempt < 100 && !said.contains("Server listening"); ++attempt) {
        if (sshd_->waitForReadyRead(100)) said += sshd_->readAllStandardError();
        if (sshd_->state() == QProcess::NotRunning) return error_ = "sshd ended at start: " + said.toStdString(), false;
    }
    return said.contains("Server listening") || (error_ = "sshd does not listen: " + said.toStdString(), false);
}

bool LoopbackSshd::writeClientConfig(const QString& name, int port) const {
    const QByteArray dir = dir_.path().toUtf8();
    const passwd* user = ::getpwuid(::getuid());
    // The two client files differ only in their port. IdentitiesOnly and the empty global host
    // list keep the keys and known hosts of the machine running the tests out of the result.
    return writeFile(path(name), "Host 127.0.0.1\n  Port " + QByteArray::number(port) + "\n  User " +
                                     QByteArray(user ? user->pw_name : "root") + "\n  IdentityFile " + dir +
                                     "/client_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + dir +
                                     "/known_hosts\n  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
                                     "  LogLevel ERROR\n");
}

plandrel::SshSettings LoopbackSshd::clientSettings() const {
    plandrel::SshSettings settings;
    // With -F, ssh reads this file in place of the user's and the system-wide configuration.
    // Option and path are separate entries, as they are separate arguments.
    settings.extraOptions = {"-F", path(QStringLiteral("ssh_config")).toStdString()};
    settings.overallTimeoutSeconds = 30;
    return settings;
}

plandrel::SshSettings LoopbackSshd::refusedSettings() const {
    plandrel::SshSettings settings;
    settings.extraOptions = {"-F", path(QStringLiteral("ssh_config_refused")).toStdString()};
    settings.overallTimeoutSeconds = 30;
    return settings;
}

std::vector<std::string> LoopbackSshd::recordedCommands() const { return lines(readFile(path("commands"))); }

std::vector<std::string> LoopbackSshd::recordedArguments() const { return lines(readFile(path("arguments"))); }
