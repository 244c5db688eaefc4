/*
 * Answers one request per connection on a local socket, driven by Qt signals on the event loop.
 * Listen binds the path; accept checks the caller's user id and either refuses it or ties its
 * socket to answer, which is called again as data arrives until a whole line is there. Every reply
 * ends with one ControlReply line, after which the connection is closed. The handlers run inside
 * answer, so a slow one holds up the loop.
 */
#include "service/control_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace plandrel {

namespace {

// A request is one short line; anything longer is not a client of ours.
constexpr qint64 kLongestRequest = 64 * 1024;

// The kernel fills in the credentials, so the caller has no say in them. On nullopt accept refuses
// the caller just as it does a foreign user.
std::optional<unsigned> PeerUid(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

void Send(QLocalSocket* socket, const std::string& line) {
    socket->write(line.data(), static_cast<qint64>(line.size()));
    socket->write("\n", 1);
}

}  // namespace

ControlServer::ControlServer(ControlHandlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &ControlServer::accept);
}

ControlServer::~ControlServer() { Close(); }

bool ControlServer::PeerAllowed(unsigned peerUid, unsigned serviceUid) { return peerUid == 0 || peerUid == serviceUid; }

bool ControlServer::Listen(const std::filesystem::path& socketPath, std::string& error) {
    const QString path = QString::fromStdString(socketPath.string());
    // A socket file left on disk would make the bind fail with "address in use", even with nobody
    // listening on it.
    QLocalServer::removeServer(path);
    // Created private from the start: no moment in which others could connect.
    const mode_t previous = ::umask(0177);
    // The mask leaves 0777 & ~0177 = 0600. It applies to the whole process, so it is put back
    // right after the call, also when listening failed.
    const bool listening = server_->listen(path);
    ::umask(previous);
    if (!listening) {
        error = server_->errorString().toStdString();
        return false;
    }
    ::chmod(socketPath.c_str(), 0600);
    path_ = socketPath;
    return true;
}

void ControlServer::Close() {
    if (!server_->isListening()) return;
    server_->close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void ControlServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto uid = PeerUid(*socket);
        if (!uid || !PeerAllowed(*uid, ::geteuid())) {
            Send(socket, ToJsonLine(ControlReply{false, "not_allowed", 0}));
            // Closes only after the pending bytes are written, so the refusal still reaches the
            // caller.
            socket->disconnectFromServer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        // Data that came in before readyRead was connected raises no new signal; without this call
        // such a request could wait forever.
        if (socket->bytesAvailable() > 0) answer(socket);
    }
}

void ControlServer::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // An unfinished line stays in the socket's buffer for the next call; past 64 KiB without a
        // line end the caller is refused, which bounds that buffer.
        if (socket->bytesAvailable() > kLongestRequest) {
            Send(socket, ToJsonLine(ControlReply{false, "bad_request", 0}));
            socket->disconnectFromServer();
        }
        return;
    }
    const QByteArray line = socket->readLine(kLongestRequest).trimmed();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);  // one request per connection
    const auto request = ParseControlRequest(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (!request) {
        Send(socket, ToJsonLine(ControlReply{false, "bad_request", 0}));
    } else if (request->command == "list") {
        const auto tasks = handlers_.list ? handlers_.list() : std::vector<TaskStatus>{};
        const std::string out = ToJsonLines(tasks);
        socket->write(out.data(), static_cast<qint64>(out.size()));
        Send(socket, ToJsonLine(ControlReply{true, {}, static_cast<std::int64_t>(tasks.size())}));
    } else {
        // Any parsed command other than "list" ends up here. Without a run handler, every name is
        // answered with unknown_task.
        const bool started = handlers_.run && handlers_.run(request->name);
        Send(socket, ToJsonLine(started ? ControlReply{true, {}, 0} : ControlReply{false, "unknown_task", 0}));
    }
    socket->disconnectFromServer();
}

}  // namespace plandrel
