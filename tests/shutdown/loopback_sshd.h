#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/ssh/ssh_settings.h"

// A real sshd on 127.0.0.1 with throwaway keys. The one authorized key runs a forced
// command instead of anything the client asks for: it records the requested command line
// ($SSH_ORIGINAL_COMMAND) and then lets a shell evaluate it with PATH holding nothing but
// a stub "shutdown" that records its arguments, one "[arg]" each. Nothing is ever shut down.
class LoopbackSshd {
public:
    LoopbackSshd();
    ~LoopbackSshd();

    const std::string& startError() const { return error_; }

    // Client settings that reach this sshd under the host name "127.0.0.1".
    plandrel::SshSettings clientSettings() const;
    // Settings aimed at a port where nobody listens.
    plandrel::SshSettings refusedSettings() const;

    std::vector<std::string> recordedCommands() const;  // $SSH_ORIGINAL_COMMAND per call
    std::vector<std::string> recordedArguments() const; // what the stub shutdown received
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The port sshd listens on.
    int port() const { return port_; }

private:
    bool start();
    bool writeClientConfig(const QString& name, int port) const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> sshd_;
    int port_ = 0;
    int closedPort_ = 0;
    std::string error_;
};

// A port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
