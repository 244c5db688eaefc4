#pragma once
// One ssh request that runs beside the event loop: the child is started without waiting,
// and its outcome is handed to `done` from the loop once it exits, after the overall
// time limit (the child is killed) or when the request is abandoned. `done` is called
// exactly once; the object may be deleted from inside it only with deleteLater().

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

#include "common/result.h"
#include "platform/ssh/ssh_settings.h"

namespace plandrel {

class RemoteCommandRun final : public QObject {
public:
    using Done = std::function<void(const Result<>&)>;

    RemoteCommandRun(SshSettings settings, const std::string& host, const std::string& remoteCommand, Done done,
                     QObject* parent = nullptr);
    ~RemoteCommandRun() override;

    // Starts ssh; a child that cannot be started may be reported from inside this call.
    void Start();

    // Kills ssh (if it still runs) and reports the request as failed: the service stops.
    void Abandon();
    bool Finished() const { return finished_; }

private:
    void finish(const Result<>& result);
    void killChild();

    SshSettings settings_;
    QProcess process_;
    QTimer deadline_;
    QString program_;
    QStringList arguments_;
    Done done_;
    bool finished_ = false;
};

}  // namespace plandrel
