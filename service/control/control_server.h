#pragma once
// The service's control socket: a Unix socket (mode 0600) that answers the command line
// and the configuration program, one JSON object per line (see control_protocol.h).
// Only root and the service's own account are served; the peer is known from the
// socket itself (SO_PEERCRED), not from anything it says.
// Plain sockets on the event loop rather than Qt's network module: the service then does
// not load that module and what it pulls in, which would be most of its idle memory.
//
// Callers cannot use it up (see ControlLimits).

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/control_protocol.h"

class QSocketNotifier;
class QTimer;

namespace plandrel {

// The closing reply to a request, given once; later calls, and calls after the caller has
// hung up or the server has gone, do nothing.
using ControlResponder = std::function<void(const ControlReply& reply)>;

struct ControlHandlers {
    std::function<std::vector<TaskStatus>()> list;
    // A "run": answered through `respond` once its outcome is known, at once or later
    // (a caller that waits for the run's end is answered when it has ended).
    std::function<void(const ControlRequest& request, ControlResponder respond)> run;
};

// At most `mostWaiting` connections may wait for their request line at a time, each for
// `requestTimeLimit`. Another caller takes the place of the one that has waited longest
// once that one has waited `mayBeReplacedAfter` (a real caller sends its line at once);
// otherwise the newcomer is closed at once. A caller that has asked and is being answered
// no longer counts, however long its answer takes (a run it waits for). Out of descriptors (EMFILE, ENFILE), the server stops accepting for
// `acceptPause` rather than being woken again and again by the same queued caller.
struct ControlLimits {
    std::size_t mostWaiting = 32;
    std::chrono::milliseconds requestTimeLimit{5000};
    std::chrono::milliseconds mayBeReplacedAfter{1000};
    std::chrono::milliseconds acceptPause{250};
};

class ControlServer final : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(ControlHandlers handlers, ControlLimits limits = {}, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens at `socketPath`, replacing a socket left by an earlier run. False (with the
    // reason in `error`) when it cannot.
    bool Listen(const std::filesystem::path& socketPath, std::string& error);
    // Stops listening; the socket file goes only when it is still the one this server
    // made (another service may have put its own there since).
    void Close();

    // Who may ask: root and this user id.
    static bool PeerAllowed(unsigned peerUid, unsigned serviceUid);

private:
    struct Connection;

    void accept();
    // Room for one more waiting caller: false when all places are taken by callers that
    // have not waited long enough to be replaced.
    bool makeRoom();
    // Closes the callers whose time for a request is over, and sets the timer for the next.
    void closeLate();
    void armDeadline();
    void pauseAccepting();
    void readFrom(int fd);
    void answer(Connection& connection, std::string_view request);
    // Sends what the connection still has to send; closes it once all is out.
    void flush(int fd);
    void reply(Connection& connection, std::string text);
    // The connection has asked and waits for its answer: it no longer counts as waiting
    // to ask, and its hang-up is noticed.
    void awaitAnswer(Connection& connection);
    void readAfterAsking(int fd);
    void drop(int fd);

    ControlHandlers handlers_;
    ControlLimits limits_;
    int listener_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    QTimer* deadline_ = nullptr;
    QTimer* resume_ = nullptr;
    std::filesystem::path path_;
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
    std::size_t waiting_ = 0;  // connections still to send their request line
    std::uint64_t serials_ = 0;  // names connections for late answers: descriptors are reused
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace plandrel
