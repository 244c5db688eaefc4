#pragma once
// The service's control socket: a Unix socket (mode 0600) that answers the command line
// and the configuration program, one JSON object per line (see control_protocol.h).
// Only root and the service's own account are served; the peer is known from the
// socket itself (SO_PEERCRED), not from anything it says.
// Plain sockets on the event loop rather than Qt's network module: the service then does
// not load that module and what it pulls in, which would be most of its idle memory.

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/control_protocol.h"

class QSocketNotifier;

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
    struct Connection;

    void accept();
    void readFrom(int fd);
    void answer(Connection& connection, std::string_view request);
    // Sends what the connection still has to send; closes it once all is out.
    void flush(int fd);
    void reply(Connection& connection, std::string text);
    void drop(int fd);

    ControlHandlers handlers_;
    int listener_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    std::filesystem::path path_;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace plandrel
