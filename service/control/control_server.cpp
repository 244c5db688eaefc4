#include "service/control/control_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "common/unix_socket_address.h"

namespace plandrel {

namespace {

// A request is one short line; anything longer is not a client of ours.
constexpr std::size_t kLongestRequest = 64 * 1024;
// Connections taken from the queue before the event loop has its turn again.
constexpr int kAcceptsPerWakeUp = 256;

// The kernel supplies these credentials, not the caller. Nothing is returned when they cannot be
// read, and accept() treats that as a refusal.
std::optional<unsigned> PeerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

std::string ReplyLine(const ControlReply& reply) { return ToJsonLine(reply) + "\n"; }

// The caller has closed its end altogether, not only its sending side.
bool PeerGone(int fd) {
    pollfd state{fd, 0, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

// The notifier may be the one whose signal is being delivered: it goes once that is over.
void Retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    // Disabling takes effect at once, so the descriptor may be closed right after; the object
    // itself is deleted when control is back in the event loop.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

struct ControlServer::Connection {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    std::string received;
    std::string pending;  // the answer, as far as it is not sent yet
    std::size_t sent = 0;
    bool answered = false;
    bool waiting = false;  // an allowed caller that has not sent its request line yet
    bool asked = false;    // its request is read, its answer is still to come
    std::uint64_t serial = 0;
    std::chrono::steady_clock::time_point accepted;
};

ControlServer::ControlServer(ControlHandlers handlers, ControlLimits limits, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)), limits_(limits), deadline_(new QTimer(this)), resume_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &ControlServer::closeLate);
    resume_->setSingleShot(true);
    resume_->setInterval(limits_.acceptPause);
    // Close() may have deleted the notifier in the meantime, hence the test.
    connect(resume_, &QTimer::timeout, this, [this] {
        if (accepting_) accepting_->setEnabled(true);
    });
}

ControlServer::~ControlServer() {
    // Close() ends listening but leaves accepted connections open; the loop after it drops those,
    // taking the first each time because drop() erases it from the map.
    Close();
    while (!connections_.empty()) drop(connections_.begin()->first);
}

bool ControlServer::PeerAllowed(unsigned peerUid, unsigned serviceUid) { return peerUid == 0 || peerUid == serviceUid; }

bool ControlServer::Listen(const std::filesystem::path& socketPath, std::string& error) {
    const std::optional<sockaddr_un> address = UnixSocketAddress(socketPath);
    if (!address) {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
    const std::string path = socketPath.string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::unlink(path.c_str());
    // Created private from the start: no moment in which others could connect.
    const mode_t previous = ::umask(0177);
    // bind refuses a path that already exists, so an old socket file has to be gone by now. With
    // the mask 0177 the new file gets mode 0600, and the previous mask must be restored because it
    // applies to the whole process.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    // Device and inode identify the file just made, so that Close() can tell it from one another
    // process has since put at the same path.
    struct stat made {};
    if (::lstat(path.c_str(), &made) == 0) {
        boundDevice_ = made.st_dev;
        boundInode_ = made.st_ino;
    }
    listener_ = fd;
    path_ = socketPath;
    accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, &ControlServer::accept);
    return true;
}

void ControlServer::Close() {
    // A second call, or a call without a successful Listen(), does nothing.
    if (listener_ < 0) return;
    delete accepting_;
    accepting_ = nullptr;
    resume_->stop();
    ::close(listener_);
    listener_ = -1;
    struct stat now {};
    // Removes the path only while it is still the file this object bound; a successor's socket
    // stays reachable.
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == boundDevice_ && now.st_ino == boundInode_)
        ::unlink(path_.c_str());
}

void ControlServer::accept() {
    // A flood of callers does not keep the loop here: what is left wakes it again.
    for (int taken = 0; taken < kAcceptsPerWakeUp; ++taken) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory the caller stays queued and wakes the loop again
            // at once: listen again a little later.
            if (errno != EAGAIN && errno != EWOULDBLOCK) pauseAccepting();
            break;
        }
        if (waiting_ >= limits_.mostWaiting && !makeRoom()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->serial = ++serials_;
        connection->accepted = std::chrono::steady_clock::now();
        Connection& added = *connection;
        connections_[fd] = std::move(connection);
        const auto uid = PeerUid(fd);
        if (!uid || !PeerAllowed(*uid, ::geteuid())) {
            reply(added, ReplyLine(ControlReply::Refused(kErrorNotAllowed)));
            continue;
        }
        added.waiting = true;
        ++waiting_;
        added.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(added.readable.get(), &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        readFrom(fd);  // the request may be there already
    }
    armDeadline();
}

bool ControlServer::makeRoom() {
    const Connection* oldest = nullptr;
    for (const auto& [fd, connection] : connections_)
        if (connection->waiting && (!oldest || connection->accepted < oldest->accepted)) oldest = connection.get();
    // The oldest caller has a minimum time to send its request; were it replaced sooner, a burst
    // of newcomers could push out callers that are just about to ask.
    if (!oldest || std::chrono::steady_clock::now() - oldest->accepted < limits_.mayBeReplacedAfter) return false;
    drop(oldest->fd);
    return true;
}

void ControlServer::closeLate() {
    const auto now = std::chrono::steady_clock::now();
    // Collected first, because drop() erases from the map being walked.
    std::vector<int> late;
    for (const auto& [fd, connection] : connections_)
        if (connection->waiting && now - connection->accepted >= limits_.requestTimeLimit) late.push_back(fd);
    for (const int fd : late) drop(fd);
    // The timer may have been set for a caller that has since been answered. Then nobody is late,
    // and this sets it for the oldest one still waiting.
    armDeadline();
}

void ControlServer::armDeadline() {
    if (waiting_ == 0) {
        deadline_->stop();
        return;
    }
    // Later callers have later deadlines: a running timer is already set for the earliest.
    if (deadline_->isActive()) return;
    auto earliest = std::chrono::steady_clock::time_point::max();
    for (const auto& [fd, connection] : connections_)
        if (connection->waiting) earliest = std::min(earliest, connection->accepted);
    // Rounded up, so that the timer is not set short of the limit: 2.3 ms left becomes 3 ms, where
    // 2 ms would wake closeLate() before anyone is late.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest + limits_.requestTimeLimit - std::chrono::steady_clock::now());
    // A deadline already past gives a negative rest; 0 makes the timer fire on the next turn of
    // the loop.
    deadline_->start(std::max(left, std::chrono::milliseconds(0)));
}

void ControlServer::pauseAccepting() {
    // Nothing to pause after Close(), and a pause under way is not prolonged by a further failure.
    if (!accepting_ || resume_->isActive()) return;
    accepting_->setEnabled(false);
    resume_->start();
}

void ControlServer::readFrom(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end() || found->second->answered || found->second->asked) return;
    Connection& connection = *found->second;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (count <= 0) {
            drop(fd);  // gone before it asked
            return;
        }
        connection.received.append(buffer, static_cast<std::size_t>(count));
        const auto end = connection.received.find('\n');
        if (end != std::string::npos) {
            // One request per connection: whatever follows it is not read.
            answer(connection, std::string_view(connection.received).substr(0, std::min(end, kLongestRequest)));
            return;
        }
        if (connection.received.size() > kLongestRequest) {
            reply(connection, ReplyLine(ControlReply::Refused(kErrorBadRequest)));
            return;
        }
    }
}

void ControlServer::answer(Connection& connection, std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    const auto request = ParseControlRequest(line);
    if (!request) {
        reply(connection, ReplyLine(ControlReply::Refused(kErrorBadRequest)));
    } else if (request->command == "list") {
        const auto tasks = handlers_.list ? handlers_.list() : std::vector<TaskStatus>{};
        std::string out = ToJsonLines(tasks);
        ControlReply done;
        done.ok = true;
        done.count = static_cast<std::int64_t>(tasks.size());
        out += ReplyLine(done);
        reply(connection, std::move(out));
    } else if (!handlers_.run) {
        reply(connection, ReplyLine(ControlReply::Refused(kErrorUnknownTask)));
    } else {
        awaitAnswer(connection);
        QPointer<ControlServer> server(this);
        const int fd = connection.fd;
        const std::uint64_t serial = connection.serial;
        handlers_.run(*request, [server, fd, serial](const ControlReply& answer) {
            if (!server) return;
            const auto found = server->connections_.find(fd);
            if (found == server->connections_.end() || found->second->serial != serial || found->second->answered) return;
            server->reply(*found->second, ReplyLine(answer));
        });
    }
}

void ControlServer::awaitAnswer(Connection& connection) {
    connection.asked = true;
    if (connection.waiting) {
        connection.waiting = false;
        --waiting_;
    }
    armDeadline();
    const int fd = connection.fd;
    if (connection.readable)
        connect(connection.readable.get(), &QSocketNotifier::activated, this, [this, fd] { readAfterAsking(fd); });
}

void ControlServer::readAfterAsking(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end() || found->second->answered) return;
    // Nothing after the request is read as one; only a hang-up ends the wait early.
    char buffer[4096];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (count == 0 && !PeerGone(fd)) {
            // Only its sending side is closed (a caller may end its request so): it still
            // reads the answer, and there is nothing more to watch for.
            Retire(found->second->readable);
            return;
        }
        if (count <= 0) {
            drop(fd);
            return;
        }
    }
}

void ControlServer::reply(Connection& connection, std::string text) {
    connection.answered = true;
    if (connection.waiting) {
        // Clearing the flag along with the count keeps drop() from subtracting this caller a
        // second time.
        connection.waiting = false;
        --waiting_;
    }
    Retire(connection.readable);
    connection.pending = std::move(text);
    connection.sent = 0;
    // May finish and drop the connection at once, so the reference must not be used after this
    // call.
    flush(connection.fd);
}

void ControlServer::flush(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    while (connection.sent < connection.pending.size()) {
        // Continues from what was already sent: with 1000 bytes pending and 600 sent, the last 400
        // go out. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t count = ::send(fd, connection.pending.data() + connection.sent,
                                     connection.pending.size() - connection.sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A slow reader: the rest goes out when it has taken some.
            if (!connection.writable) {
                connection.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
                connect(connection.writable.get(), &QSocketNotifier::activated, this, [this, fd] { flush(fd); });
            }
            return;
        }
        if (count <= 0) break;  // the caller hung up
        connection.sent += static_cast<std::size_t>(count);
    }
    // Reached when everything is sent or the caller is gone; closing the connection also tells the
    // caller that the answer is complete.
    drop(fd);
}

void ControlServer::drop(int fd) {
    const auto found = connections_.find(fd);
    // An unknown descriptor is ignored, so dropping twice does no harm as long as the number has
    // not been given to a new connection.
    if (found == connections_.end()) return;
    if (found->second->waiting) --waiting_;
    // Notifiers are switched off before their descriptor is closed.
    Retire(found->second->readable);
    Retire(found->second->writable);
    ::close(fd);
    connections_.erase(found);
}

}  // namespace plandrel
