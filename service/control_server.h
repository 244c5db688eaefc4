#pragma once
// The service's control socket: a Unix socket (mode 0600) that answers the command line
// and the configuration program, one JSON object per line (see control_protocol.h).
// Only root and the service's own account are served; the peer is known from the
// socket itself (SO_PEERCRED), not from anything it says.

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/control_protocol.h"

class QLocalServer;
class QLocalSocket;

namespace plandrel {

struct ControlHandlers {
    std::function<std::vector<TaskStatus>()> list;
    // False when no task has that name.
    std::function<bool(const std::string& name)> run;
};

class ControlServer final : public QObject {
    Q_OBJECT
public:
    ControlServer(ControlHandlers handlers, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens at `socketPath`, replacing a socket left by an earlier run. False (with the
    // reason in `error`) when it cannot.
    bool Listen(const std::filesystem::path& socketPath, std::string& error);
    void Close();

    // Who may ask: root and this user id.
    static bool PeerAllowed(unsigned peerUid, unsigned serviceUid);

private:
    void accept();
    void answer(QLocalSocket* socket);

    ControlHandlers handlers_;
    QLocalServer* server_;
    std::filesystem::path path_;
};

}  // namespace plandrel
